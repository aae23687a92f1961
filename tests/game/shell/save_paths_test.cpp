// Save paths as a player meets them: folders that moved or went bad, the blocked modal,
// the recovered tip, and the quit save of every way out of the game.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/record_io.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "platform/fault_file_system.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {
namespace {

namespace fs = std::filesystem;

// The save at `save` holds the day, month and month timer of the state the run dumped to
// `dump` when it stopped; `live_state` is that state.
void expect_saved_as_live(const std::string& dump, const std::string& user, const std::string& save,
                          Dict& live_state) {
    std::ifstream in(dump);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    RecordResult live = parse_json(text);
    ASSERT_TRUE(live.ok) << text.substr(0, 200);
    AuthenticatedSave reader(platform::real_file_system());
    reader.set_user_root(user);
    Dict saved = reader.read_save(save);
    ASSERT_FALSE(saved.empty()) << reader.error;
    live_state = live.value.as_dict().get_dict("state");
    EXPECT_EQ(saved.get_dict("state").get_int("month", 0), live_state.get_int("month", -1));
    EXPECT_EQ(saved.get_dict("state").get_int("day", 0), live_state.get_int("day", -1));
    EXPECT_NEAR(saved.get_float("month_timer", -1),
                live.value.as_dict().get_float("month_timer", -2), 1e-6);
}

class SavePathsTest : public ::testing::Test {
  public:
    SavePathsTest() {
        base = fs::temp_directory_path() /
               ("veltmar-save-paths-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base / "user");
        use_user_dir(base / "user");
        set_asset_root(platform::packaged_dir());
        SettingsDialog::register_layout_type();
        ui::SecondaryPopup::register_layout_type();
        ui::set_ui_effects_override(false);
        session = std::make_unique<GameSession>(std::vector<std::string>{});
        fs::create_directories(VELTMAR_CAPTURE_DIR);
    }
    ~SavePathsTest() override {
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        platform::set_user_dir({});
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    static void use_user_dir(const fs::path& dir) {
        platform::set_user_dir(dir.string());
        set_user_root(platform::user_dir());
    }
    GameHost& game() { return session->game(); }
    Host& host() { return game().host(); }

    // A new game founded, with `funds`, saved and quit through the in-game quit.
    void found_and_quit(int64_t funds) {
        session->start();
        session->run_until_loaded();
        ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
        game().start_game();
        session->settle();
        ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
        host().roster.state.set("funds", funds);
        // The opening lesson would hold the calendar of the run that reads this save.
        host().roster.state.set("tutorials_skipped_all", true);
        game().save_and_quit();
        ASSERT_TRUE(game().quit_requested());
        ASSERT_FALSE(game().quit_save_failed());
    }
    // Every later write of the store fails as a read-only folder does.
    platform::FaultFileSystem& make_read_only() {
        finish_gameplay_autosave(host(), true);  // the worker holds the store it replaces
        faults = std::make_unique<platform::FaultFileSystem>();
        faults->fail(platform::FileOp::Open, EROFS);
        faults->fail(platform::FileOp::Rename, EROFS);
        faults->fail(platform::FileOp::MakeFolder, EROFS);
        auto store = std::make_unique<AuthenticatedSave>(*faults);
        store->set_user_root(platform::user_dir());
        host().persistence.protected_save = std::move(store);
        return *faults;
    }
    int64_t saved_funds(const fs::path& dir) {
        AuthenticatedSave reader(platform::real_file_system());
        reader.set_user_root(dir.string());
        Dict p = reader.read_save((dir / "autosave.dat").string());
        return p.empty() ? -1 : p.get_dict("state").get_int("funds", -1);
    }
    void tap(const std::string& text) {
        std::string why;
        ASSERT_TRUE(session->tap_text(text, why)) << why;
    }
    // The open confirm dialog's message, without the line breaks it was wrapped with.
    std::string confirm_body() {
        Node* dialog = game().find_child("ConfirmSecondaryDialog", true);
        Label* body = dialog ? dialog->find_child_as<Label>("BodyLabel", true) : nullptr;
        std::string text = body ? body->get_text() : "";
        std::erase(text, '\n');
        return text;
    }
    bool tip_shown(const std::string& part) {
        for (const auto& t : game().shown_tips())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::string capture(const std::string& name) {
        const std::string file = std::string(VELTMAR_CAPTURE_DIR) + "/" + name;
        EXPECT_TRUE(session->capture(file)) << file;
        return file;
    }

    fs::path base;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<platform::FaultFileSystem> faults;
};

// What the player sees and what is kept, for each state the save folder can be in.
TEST_F(SavePathsTest, FolderStatesTable) {
    struct Row {
        const char* state;
        // Changes the folder before the next start (the game in MAIN is at `base/user`).
        std::function<void(SavePathsTest&)> before_start;
        // Changes it while the next game plays.
        std::function<void(SavePathsTest&)> while_playing;
        StartUpEnd start;
        const char* seen;     // a tip or modal text the player sees
        int64_t kept;         // the funds on disk afterwards, -1 for no save
        const char* kept_in;  // the folder read afterwards, below `base`
    };
    const std::vector<Row> rows = {
        {"copied",
         [](SavePathsTest& t) {
             fs::copy(t.base / "user", t.base / "copy", fs::copy_options::recursive);
             use_user_dir(t.base / "copy");
         },
         {},
         StartUpEnd::LOADING_SAVED,
         "",
         2222,
         "copy"},
        {"moved",
         [](SavePathsTest& t) {
             fs::rename(t.base / "user", t.base / "moved");
             use_user_dir(t.base / "moved");
         },
         {},
         StartUpEnd::LOADING_SAVED,
         "",
         2222,
         "moved"},
        {"symlinked",
         [](SavePathsTest& t) {
             fs::create_directory_symlink(t.base / "user", t.base / "link");
             use_user_dir(t.base / "link");
         },
         {},
         StartUpEnd::LOADING_SAVED,
         "",
         2222,
         "user"},
        {"read-only",
         {},
         [](SavePathsTest& t) { t.make_read_only(); },
         StartUpEnd::LOADING_SAVED,
         "[S03:30]",
         1111,
         "user"},
        {"a file",
         [](SavePathsTest& t) {
             std::ofstream(t.base / "plain") << "x";
             use_user_dir(t.base / "plain");
         },
         {},
         StartUpEnd::BLOCKED,
         "存档密钥缺失或不可读取。请保留应用数据，联系开发者协助恢复。[K03]",
         -1,
         "plain"},
        {"deleted while running",
         {},
         [](SavePathsTest& t) { fs::remove_all(t.base / "user"); },
         StartUpEnd::LOADING_SAVED,
         "[S03:2]",
         -1,
         "user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        fs::remove_all(base);
        fs::create_directories(base / "user");
        use_user_dir(base / "user");
        found_and_quit(1111);
        if (row.before_start) row.before_start(*this);
        session->start();
        ASSERT_EQ(game().start_up_end(), row.start);
        if (row.start == StartUpEnd::BLOCKED) {
            EXPECT_TRUE(session->visible_text_contains(row.seen));
        } else {
            session->run_until_loaded();
            ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
            EXPECT_EQ(host().roster.state.get_int("funds", 0), 1111) << "the last save came back";
            if (row.while_playing) row.while_playing(*this);
            // A change the autosave picks up, then the quit.
            host().roster.state.set("funds", 2222);
            // No month may pass while the write is awaited: its income would change the funds.
            game().set_user_time_paused(true);
            // Frames run faster than the clock; the background write takes real time.
            for (int frame = 0; frame < 2000 && !(*row.seen && tip_shown(row.seen)); ++frame) {
                session->frames(1);
                if (autosave_worker_running(host()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!*row.seen && frame > 120 && !autosave_worker_running(host())) break;
            }
            if (*row.seen) {
                EXPECT_TRUE(tip_shown(row.seen));
                EXPECT_TRUE(session->visible_text_contains(row.seen)) << "the tip is on screen";
                // The quit says the save failed before it exits.
                game().save_and_quit();
                session->frames(2);
                EXPECT_FALSE(game().quit_requested());
                const std::string body = confirm_body();
                EXPECT_NE(body.find("退出将失去上次存档之后的进度。仍要退出吗？"),
                          std::string::npos)
                    << body;
                EXPECT_NE(body.find(row.seen), std::string::npos) << body;
                if (std::string(row.state) == "read-only") {
                    session->wait(2.0);  // the failure tip has risen and gone
                    capture("quit_save_failed.png");
                }
                tap("确定");
                EXPECT_TRUE(game().quit_requested());
                EXPECT_TRUE(game().quit_save_failed());
            } else {
                EXPECT_TRUE(game().shown_tips().empty());
                game().save_and_quit();
                EXPECT_FALSE(game().quit_save_failed());
            }
        }
        EXPECT_EQ(saved_funds(base / row.kept_in), row.kept);
    }
}

// The window build reads the save on a worker while the loading screen draws: every state
// of the folder ends as the synchronous read ends it, with the loading screen up meanwhile.
TEST_F(SavePathsTest, BackgroundReadEndsAsTheSynchronousRead) {
    auto corrupt = [](SavePathsTest& t, std::initializer_list<const char*> suffixes) {
        for (const char* suffix : suffixes)
            std::ofstream(t.base / "user" / (std::string("autosave.dat") + suffix), std::ios::trunc)
                << std::string(200, 'x');
    };
    struct Row {
        const char* state;
        std::function<void(SavePathsTest&)> make;
        StartUpEnd start;
    };
    const std::vector<Row> rows = {
        {"no save", {}, StartUpEnd::LOADING_NEW},
        {"good save", [](SavePathsTest& t) { t.found_and_quit(1111); }, StartUpEnd::LOADING_SAVED},
        {"backup only",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             t.session->start();
             t.session->run_until_loaded();
             t.game().save_and_quit();
             corrupt(t, {""});
         },
         StartUpEnd::LOADING_SAVED},
        {"unreadable",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             corrupt(t, {"", ".bak"});
         },
         StartUpEnd::BLOCKED},
        {"wrong key",
         [](SavePathsTest& t) {
             t.found_and_quit(1111);
             std::ofstream(t.base / "user" / "autosave.dat.key", std::ios::trunc)
                 << std::string(32, 'k');
         },
         StartUpEnd::BLOCKED},
        {"folder is a file",
         [](SavePathsTest& t) {
             std::ofstream(t.base / "plain") << "x";
             use_user_dir(t.base / "plain");
         },
         StartUpEnd::BLOCKED},
        // Pipes in place of the user files: start-up never waits on them.
        {"settings and simulation are pipes",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             fs::remove(t.base / "user" / "settings.dat");
             for (const char* name : {"settings.dat", "platform_simulation.json"})
                 ASSERT_EQ(::mkfifo((t.base / "user" / name).c_str(), 0600), 0);
         },
         StartUpEnd::LOADING_SAVED},
        {"the key is a pipe",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             fs::remove(t.base / "user" / "autosave.dat.key");
             ASSERT_EQ(::mkfifo((t.base / "user" / "autosave.dat.key").c_str(), 0600), 0);
         },
         StartUpEnd::BLOCKED},
        {"the main save is a pipe",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             fs::remove(t.base / "user" / "autosave.dat");
             ASSERT_EQ(::mkfifo((t.base / "user" / "autosave.dat").c_str(), 0600), 0);
         },
         StartUpEnd::LOADING_SAVED},
        {"the backup is a pipe and the main is damaged",
         [&](SavePathsTest& t) {
             t.found_and_quit(1111);
             fs::remove(t.base / "user" / "autosave.dat.bak");
             ASSERT_EQ(::mkfifo((t.base / "user" / "autosave.dat.bak").c_str(), 0600), 0);
             corrupt(t, {""});
         },
         StartUpEnd::BLOCKED},
    };
    struct End {
        StartUpEnd start;
        bool loaded;
        int64_t funds;
        std::string shown;
        std::vector<std::string> tips;
    };
    auto end_of = [&](bool background) {
        session->load_in_background = background;
        session->start();
        if (background) {
            EXPECT_TRUE(session->visible_text_contains("正在准备")) << "the loading screen is up";
            for (int frame = 0; frame < 5000 && game().save_load_pending(); ++frame) {
                session->frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(game().save_load_pending());
        }
        End e{game().start_up_end(), host().has_loaded_save, -1, {}, {}};
        if (e.start == StartUpEnd::BLOCKED) {
            auto* message = game().screen_root()->find_child_as<Label>("Message", true);
            e.shown = message ? message->get_text() : "";
        } else {
            session->run_until_loaded();
            e.funds = host().roster.state.get_int("funds", -1);
            e.tips = game().shown_tips();
        }
        session->load_in_background = false;
        return e;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        std::vector<End> ends;
        for (bool background : {false, true}) {
            fs::remove_all(base);
            fs::create_directories(base / "user");
            use_user_dir(base / "user");
            if (row.make) row.make(*this);
            ends.push_back(end_of(background));
        }
        EXPECT_EQ(ends[0].start, row.start);
        EXPECT_EQ(ends[1].start, ends[0].start);
        EXPECT_EQ(ends[1].loaded, ends[0].loaded);
        EXPECT_EQ(ends[1].funds, ends[0].funds);
        EXPECT_EQ(ends[1].shown, ends[0].shown);
        EXPECT_EQ(ends[1].tips, ends[0].tips);
        if (std::string(row.state) == "backup only") {
            EXPECT_EQ(ends[1].tips, std::vector<std::string>{RECOVERED_SAVE_TIP});
        }
    }
}

// The rect of a control in canvas points.
Rect2 canvas_rect(Control* c) {
    return Rect2{c->get_global_position(), c->get_size()};
}
bool inside(const Rect2& inner, const Rect2& outer) {
    return inner.position.x >= outer.position.x - 0.5f &&
           inner.position.y >= outer.position.y - 0.5f &&
           inner.position.x + inner.size.x <= outer.position.x + outer.size.x + 0.5f &&
           inner.position.y + inner.size.y <= outer.position.y + outer.size.y + 0.5f;
}

// The blocked modal's message wraps inside its box, its code included, for the longest
// messages the store gives.
TEST_F(SavePathsTest, BlockedModalWrapsItsMessageInsideItsBox) {
    struct Case {
        const char* name;
        std::function<void(SavePathsTest&)> make;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"unreadable",
         [](SavePathsTest& t) {
             t.found_and_quit(1111);
             for (const char* suffix : {"", ".bak"})
                 std::ofstream(t.base / "user" / (std::string("autosave.dat") + suffix),
                               std::ios::trunc)
                     << std::string(200, 'x');
         },
         "[R04]"},
        {"folder is a file",
         [](SavePathsTest& t) {
             // A deep folder that is a file: no key can be made there.
             const fs::path deep = t.base / "存档目录很长的名字" / "再深一层的文件夹" / "plain";
             fs::create_directories(deep.parent_path());
             std::ofstream(deep) << "x";
             use_user_dir(deep);
         },
         "[K03]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base);
        fs::create_directories(base / "user");
        use_user_dir(base / "user");
        c.make(*this);
        session->start();
        ASSERT_EQ(game().start_up_end(), StartUpEnd::BLOCKED);
        session->driver().tree().flush_layout();
        Control* box = game().screen_root()->find_child_as<Control>("BlockedSaveDialog", true);
        ASSERT_NE(box, nullptr);
        auto* message = box->get_node_as<Label>("Message");
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message->get_text().find(c.code), std::string::npos);
        const Rect2 screen{{0, 0}, {750, 1334}};
        EXPECT_TRUE(inside(canvas_rect(box), screen));
        EXPECT_TRUE(inside(canvas_rect(message), canvas_rect(box)));
        // Every line of it, at the size it is drawn, fits the label's height.
        TextStyle style = message->text_style();
        EXPECT_LE(text_height(message->get_text(), style, message->get_size().x),
                  message->get_size().y + 0.5f);
        EXPECT_GT(message->line_count(), 1);
        capture(std::string("blocked_save_") + (c.code[1] == 'R' ? "r04" : "k03") + ".png");
        tap(BLOCKED_SAVE_BUTTON);
        EXPECT_TRUE(game().quit_requested());
    }
}

// The recovered tip shows once the main screen is up, for its whole time, inside its frame.
TEST_F(SavePathsTest, RecoveredTipStaysOnTheMainScreenInsideItsFrame) {
    found_and_quit(1111);
    // Saved twice, so the backup holds 1111 too.
    session->start();
    session->run_until_loaded();
    game().save_and_quit();
    std::ofstream(base / "user" / "autosave.dat", std::ios::trunc) << std::string(200, 'x');
    session->start();
    ASSERT_EQ(game().start_up_end(), StartUpEnd::LOADING_SAVED);
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 1111);
    auto live_tip = [&]() -> Control* {
        for (const auto& child : game().screen_root()->children())
            if (child->get_name() == "SmallTipBox" && !child->is_queued_for_deletion())
                return child->as_control();
        return nullptr;
    };
    session->frames(20);
    Control* tip = live_tip();
    ASSERT_NE(tip, nullptr) << "the tip outlives the loading screen";
    auto* label = tip->get_node_as<Label>("Frame/Content/Prefix");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), RECOVERED_SAVE_TIP);
    auto* frame = tip->get_node_as<Control>("Frame");
    ASSERT_NE(frame, nullptr);
    session->driver().tree().flush_layout();
    EXPECT_TRUE(inside(canvas_rect(label), canvas_rect(frame)));
    TextStyle style = label->text_style();
    EXPECT_LE(text_width(RECOVERED_SAVE_TIP, style), label->get_size().x + 0.5f)
        << "on one line within the label";
    capture("recovered_tip.png");
    session->wait(1.0);
    EXPECT_NE(live_tip(), nullptr) << "still there a second after the main screen appeared";
}

// Closing the window and a quit signal save as the in-game quit does.
TEST_F(SavePathsTest, ClosingSavesAFoundedSectOnly) {
    session->start();
    session->run_until_loaded();
    EXPECT_TRUE(game().save_on_close()) << "nothing to save before founding";
    EXPECT_FALSE(fs::exists(base / "user" / "autosave.dat"));
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    host().roster.state.set("funds", 3333);
    EXPECT_TRUE(game().save_on_close());
    EXPECT_EQ(saved_funds(base / "user"), 3333);
    // A close whose save fails says so.
    session->start();
    session->run_until_loaded();
    host().roster.state.set("funds", 4444);
    make_read_only();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(game().save_on_close());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("存档失败"), std::string::npos);
    EXPECT_NE(said.find("[S03:30]"), std::string::npos);
    EXPECT_TRUE(game().quit_save_failed());
    EXPECT_EQ(saved_funds(base / "user"), 3333);
}

// Pictures and state dumps that cannot be written whole (here a file-size limit stands in
// for a full disk): the run says so and exits 1, and the file keeps its old content.
TEST_F(SavePathsTest, CapturesAndDumpsThatCannotBeWrittenFailAndLeaveNoPartFile) {
    session.reset();
    const std::string user = (base / "user").string();
    fs::create_directories(base / "tests");
    std::ofstream(base / "tests" / "shot.play")
        << "wait 1\nshot " << (base / "played.png").string() << "\n";
    struct Run {
        const char* what;
        std::string args;
        std::string file;
    };
    const std::vector<Run> runs = {
        {"--screenshot", "--headless --frames 3 --screenshot", (base / "shot.png").string()},
        {"--dump-state", "--headless --frames 3 --dump-state", (base / "state.json").string()},
        {"shot", (base / "tests" / "shot.play").string(), (base / "played.png").string()},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        std::ofstream(run.file) << "old";
        const bool script = std::string(run.what) == "shot";
        const std::string command =
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy sh -c \"trap '' "
            "XFSZ; ulimit -f 2; exec '" +
            std::string(VELTMAR_EXE) + "' --user-dir '" + user + "' " +
            (script ? "--headless '" + run.args + "'" : run.args + " '" + run.file + "'") +
            "\" > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(run.file);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "old");
        for (const auto& e : fs::directory_iterator(base))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();  // no staging file left
    }
}

// Two dumps the same byte for byte. On a difference it names the first lines that differ:
// gtest's own line diff of two dumps this long needs gigabytes.
::testing::AssertionResult same_dump(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const std::vector<std::string> la = lines(a), lb = lines(b);
    auto failure = ::testing::AssertionFailure();
    failure << "sizes " << a.size() << " and " << b.size() << ", lines " << la.size() << " and "
            << lb.size();
    int shown = 0;
    for (size_t i = 0; i < std::min(la.size(), lb.size()) && shown < 4; ++i) {
        if (la[i] == lb[i]) continue;
        failure << "\nline " << i + 1 << ":\n  " << la[i].substr(0, 200) << "\n  "
                << lb[i].substr(0, 200);
        ++shown;
    }
    return failure;
}

// A seeded run replays byte for byte, its wall clock included; another seed is another game.
TEST_F(SavePathsTest, SeededRunsReplayExactly) {
    session.reset();
    fs::create_directories(base / "tests");
    std::ofstream(base / "tests" / "play.play") << "wait 2\ntap_text 开始游戏\nwait 25\n";
    auto dump = [&](const std::string& seed, int n) {
        const fs::path user = base / ("user" + std::to_string(n));
        const fs::path out = base / ("dump" + std::to_string(n) + ".json");
        const std::string command =
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(VELTMAR_EXE) +
            "' --headless --seed " + seed + " --user-dir '" + user.string() + "' --dump-state '" +
            out.string() + "' '" + (base / "tests" / "play.play").string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string first = dump("42", 1);
    ASSERT_NE(first.find("\"month\""), std::string::npos);
    EXPECT_TRUE(same_dump(dump("42", 2), first));
    EXPECT_FALSE(same_dump(dump("43", 3), first));
}

// A folder another game holds: a second start says so, exits 1 and touches nothing.
TEST_F(SavePathsTest, ASecondGameOnAFolderInUseExitsWithoutTouchingIt) {
    found_and_quit(1111);
    session.reset();
    const std::string user = (base / "user").string();
    auto listing = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(user)) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), {});
        }
        return files;
    };
    const auto before = listing();
    // Held as the running game holds it: by its folder.
    const int held = ::open(user.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string err = (base / "stderr.txt").string();
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                                VELTMAR_EXE + "' --headless --frames 5 --user-dir '" + user +
                                "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ::close(held);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(said.find("[L01]"), std::string::npos) << said;
    EXPECT_EQ(listing(), before);

    // Once the other game is gone, the folder starts as usual.
    const int again =
        std::system((std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                     VELTMAR_EXE + "' --headless --frames 5 --user-dir '" + user + "' 2>/dev/null")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(WEXITSTATUS(again), 0);
}

// The game's executable under SIGTERM, SIGINT, SIGHUP (a closed terminal) or SIGQUIT while
// it plays: it saves the latest state and exits 0. The dumped live state and the save on
// disk agree.
TEST_F(SavePathsTest, QuitSignalsDuringPlaySaveTheLastChangeAndExitZero) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        fs::remove_all(base);
        fs::create_directories(base / "user");
        use_user_dir(base / "user");
        found_and_quit(1111);
        session->start();  // lets go of the save before the process reads it
        session->frames(1);
        const std::string dump = (base / "state.json").string();
        const std::string user = (base / "user").string();
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(VELTMAR_EXE, VELTMAR_EXE, "--headless", "--frames", "100000000", "--user-dir",
                  user.c_str(), "--dump-state", dump.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Until the run has loaded and played a month (its autosave wrote the new month;
        // other saves may come first), then a little more play after it.
        const std::string save = (base / "user" / "autosave.dat").string();
        auto saved_month = [&] {
            AuthenticatedSave probe(platform::real_file_system());
            probe.set_user_root(user);
            Dict s = probe.read_save(save).get_dict("state");
            return s.get_int("month", 0) + 12 * s.get_int("year", 0);
        };
        const int64_t first = saved_month();
        for (int i = 0; i < 2400 && saved_month() <= first; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);

        Dict live_state;
        ASSERT_NO_FATAL_FAILURE(
            expect_saved_as_live(dump, user, user + "/autosave.dat", live_state));
        EXPECT_GT(live_state.get_int("month", 0) + 12 * live_state.get_int("year", 0), 1)
            << "the run played";
    }
}

// A play script in a long `wait` hears a quit signal on its next frame: it ends with the
// quit save and exits 0, as the window does. The bound is generous; before, the run went
// on to the end of its wait.
TEST_F(SavePathsTest, AQuitSignalEndsAPlayScriptInALongWaitWithTheQuitSave) {
    session.reset();
    fs::create_directories(base / "tests");
    const fs::path script = base / "tests" / "signalled.play";
    std::ofstream(script) << "wait 2\ntap_text 开始游戏\nwait 5\nsave\nwait 1000000\n";
    const std::string user = (base / "user").string();
    const std::string save = sandbox_save_path(user, script.string());
    for (int sig : {SIGTERM, SIGUSR1}) {
        SCOPED_TRACE(sig);
        fs::remove(save);
        const std::string dump = (base / "state.json").string();
        fs::remove(dump);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
            execl(VELTMAR_EXE, VELTMAR_EXE, "--headless", "--user-dir", user.c_str(),
                  "--dump-state", dump.c_str(), script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Until the script has founded its sect and saved; then it is in its long wait.
        auto ended = [&](int& status) { return waitpid(pid, &status, WNOHANG) == pid; };
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 2400 && !fs::exists(save) && !(gone = ended(status)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(gone) << "the run ended before the signal";
        ASSERT_TRUE(fs::exists(save)) << "the script never saved";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, sig);
        for (int i = 0; i < 2400 && !(gone = ended(status)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!gone) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the run went on for 120 s after the signal";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);

        Dict live_state;
        ASSERT_NO_FATAL_FAILURE(expect_saved_as_live(dump, user, save, live_state));
    }
}

}  // namespace
}  // namespace veltmar::shell
