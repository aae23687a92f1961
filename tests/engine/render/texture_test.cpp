#include <gtest/gtest.h>

#include <SDL_image.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "render_test_support.h"

namespace veltmar {
namespace {

class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_root = asset_root();
        saved_user = user_root();
        set_asset_root(assets.path());
        set_user_root(user.path());
    }
    void TearDown() override {
        set_asset_root(saved_root);
        set_user_root(saved_user);
    }
    test::TempDir assets, user, outside;
    std::string saved_root, saved_user;
};

TEST_F(TextureTest, PathsNeverLeaveThePackagedOrUserFolders) {
    test::write_png(assets, "ui/a.png", 4, 4, Color(1, 0, 0));
    test::write_png(user, "shots/b.png", 4, 4, Color(0, 1, 0));
    std::string stray = test::write_png(outside, "c.png", 4, 4, Color(0, 0, 1));

    struct Case {
        std::string path;
        bool ok;
    };
    const Case cases[] = {
        {"ui/a.png", true},
        {"res://ui/a.png", true},
        {"./ui/a.png", true},
        {"user://shots/b.png", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x.png", false},
        {"ui/../../x.png", false},
        {"ui\\a.png", false},
        {"user://../b.png", false},
        {std::string("ui/a\0.png", 9), false},
        {".", false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_asset_path(c.path).ok, c.ok) << c.path;
    EXPECT_FALSE(resolve_asset_path("/etc/passwd").reason.empty());

    EXPECT_TRUE(asset_exists("ui/a.png"));
    EXPECT_FALSE(asset_exists("ui/missing.png"));
    EXPECT_FALSE(asset_exists("ui"));  // a folder is not a file
    EXPECT_NE(load_texture("user://shots/b.png"), nullptr);
    EXPECT_EQ(load_texture(stray), nullptr);

    // The raw fallback takes absolute paths, but only inside the two folders.
    EXPECT_NE(load_texture_file(assets.path() + "/ui/a.png"), nullptr);
    EXPECT_NE(load_texture_file(user.path() + "/shots/b.png"), nullptr);
    EXPECT_EQ(load_texture_file(stray), nullptr);
    EXPECT_EQ(
        load_texture_file(assets.path() + "/../" +
                          std::filesystem::path(outside.path()).filename().string() + "/c.png"),
        nullptr);
    std::filesystem::create_symlink(outside.path(), assets.path() + "/link");
    EXPECT_EQ(load_texture_file(assets.path() + "/link/c.png"), nullptr);
    EXPECT_EQ(load_texture("link/c.png"), nullptr);
}

TEST_F(TextureTest, DecodesFilesAndReportsSizes) {
    test::write_png(assets, "a.png", 7, 3, Color(0.2f, 0.4f, 0.6f, 1));
    TextureRef t = load_texture("a.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size(), Vector2(7, 3));
    EXPECT_TRUE(test::near_color(t->image().get_pixel(6, 2), Color(0.2f, 0.4f, 0.6f, 1)));
    EXPECT_EQ(texture_file_size("a.png"), Vector2(7, 3));
    EXPECT_EQ(texture_file_size("nope.png"), Vector2(0, 0));
    // Not an image: refused quietly.
    std::FILE* f = std::fopen(assets.file("bad.png").c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    EXPECT_EQ(load_texture("bad.png"), nullptr);
    // The format comes from the content, not the name: a JPG saved as ".png" still loads.
    Image green = Image::create(8, 8, Color(0, 1, 0, 1));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(green.pixels.data(), 8, 8, 32, 32,
                                                        SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(IMG_SaveJPG(s, assets.file("photo.png").c_str(), 95), 0);
    SDL_FreeSurface(s);
    TextureRef jpg = load_texture("photo.png");
    ASSERT_NE(jpg, nullptr);
    EXPECT_TRUE(test::near_color(jpg->image().get_pixel(4, 4), Color(0, 1, 0, 1), 8));
    EXPECT_EQ(Texture::create(Image{}), nullptr);
}

// Decoded later, a picture has its size at once (from its file's header) and the very pixels
// a decode here gives; a small one or one whose header says nothing decodes at once.
TEST_F(TextureTest, PicturesDecodedLaterKeepTheirSizeAndPixels) {
    test::write_png(assets, "wide.png", 300, 130, Color(0.2f, 0.4f, 0.6f, 0.5f));
    test::write_png(assets, "small.png", 20, 20, Color(1, 0, 0));
    Image photo = Image::create(160, 130, Color(0, 1, 0, 1));
    for (int x = 0; x < 160; ++x) photo.set_pixel(x, x % 130, Color(1, 1, 1, 1));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(photo.pixels.data(), 160, 130, 32, 160 * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(IMG_SaveJPG(s, assets.file("photo.jpg").c_str(), 90), 0);
    SDL_FreeSurface(s);
    // A PNG whose header is whole but whose data is cut off.
    test::write_png(assets, "cut.png", 200, 200, Color(0, 0, 1));
    std::filesystem::resize_file(assets.file("cut.png"), 60);

    set_pictures_decode_later(true);
    struct Case {
        const char* path;
        Vector2 size;
        bool ready_at_once;
    };
    const Case cases[] = {{"wide.png", {300, 130}, false},
                          {"photo.jpg", {160, 130}, false},
                          {"small.png", {20, 20}, true},
                          {"cut.png", {200, 200}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(texture_file_size(c.path), c.size);
        TextureRef t = load_texture(c.path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size(), c.size);
        if (c.ready_at_once) {
            EXPECT_TRUE(t->ready());
        }
        Image direct = image_decode_file(assets.file(c.path));
        if (direct.empty()) direct = Image::create(200, 200);  // cut: drawn clear
        EXPECT_EQ(t->image().width, direct.width);
        EXPECT_TRUE(t->image().pixels == direct.pixels);
        EXPECT_TRUE(t->ready());
    }
    EXPECT_EQ(load_texture("nope.png"), nullptr);
    set_pictures_decode_later(false);
}

// The decoder's buffers (SDL's: the whole picture's surface, its conversion) made while a
// picture decodes later are mapped on their own, not left in a worker's heap arena that keeps
// them resident; the main thread's stay on the heap, whose pages are already there.
TEST_F(TextureTest, TheDecodersBuffersOfAPictureDecodedLaterAreNotTheHeaps) {
    const size_t bytes = size_t{4} << 20;
    {
        // A sanitizer's allocator keeps the heap's counters still: nothing to tell apart.
        const struct mallinfo2 before = mallinfo2();
        auto* volatile probe = static_cast<char*>(std::malloc(bytes));
        if (probe) probe[bytes - 1] = 1;
        const struct mallinfo2 during = mallinfo2();
        std::free(probe);
        if ((during.uordblks + during.hblkhd) - (before.uordblks + before.hblkhd) < bytes)
            GTEST_SKIP() << "the heap's counters do not see this build's allocations";
    }
    auto heap_grows = [&] {
        const struct mallinfo2 before = mallinfo2();
        auto* block = static_cast<uint8_t*>(SDL_malloc(bytes));
        auto* zeroed = static_cast<uint8_t*>(SDL_calloc(bytes, 1));
        block = static_cast<uint8_t*>(SDL_realloc(block, bytes * 2));
        const struct mallinfo2 during = mallinfo2();
        const bool whole = block && zeroed && zeroed[bytes - 1] == 0;
        if (block) std::memset(block, 7, bytes * 2);
        SDL_free(block);
        SDL_free(zeroed);
        if (!whole) return -1;
        return (during.uordblks + during.hblkhd) - (before.uordblks + before.hblkhd) >= bytes ? 1
                                                                                              : 0;
    };
    int later = -2;
    TextureRef t = Texture::create_later(4, 4, "made later", [&] {
        later = heap_grows();
        return Image::create(4, 4, Color(1, 1, 1));
    });
    ASSERT_NE(t, nullptr);
    t->image();
    EXPECT_EQ(later, 0) << "inside a later make, SDL's buffers come from the heap";
    EXPECT_EQ(heap_grows(), 1) << "outside one, SDL's buffers come from the heap as before";
}

// A picture held smaller (a card's portrait: at half its size, a quarter of its bytes, or at
// a quarter, a sixteenth): those bytes are all it holds, decoded now or on a worker, and it
// draws the held copy while shown no larger than that, else the smallest copy that covers
// what it shows (the half, then the whole); a texture set by hand is never swapped for the
// path's.
TEST_F(TextureTest, APictureHeldAtHalfHoldsAQuarterAndDrawsWholeOnlyWhenLarger) {
    test::write_png(assets, "face.png", 120, 80, Color(0.8f, 0.4f, 0.2f, 1));
    struct Case {
        float scale;  // the canvas scale the card is drawn at
        Vector2 drawn;
    };
    struct Held {
        int divisor;
        std::vector<Case> cases;
    };
    const Held helds[] = {
        {2, {{0.4f, {60, 40}}, {0.5f, {60, 40}}, {0.75f, {120, 80}}, {2.0f, {120, 80}}}},
        {4,
         {{0.2f, {30, 20}},
          {0.25f, {30, 20}},
          {0.3f, {60, 40}},
          {0.5f, {60, 40}},
          {0.75f, {120, 80}},
          {2.0f, {120, 80}}}},
    };
    const Image source = image_decode_file(assets.file("face.png"));
    for (const Held& held : helds)
        for (bool later : {false, true}) {
            SCOPED_TRACE(held.divisor);
            SCOPED_TRACE(later ? "decoded later" : "decoded at once");
            set_pictures_decode_later(later);
            texture_cache().clear();
            const size_t alive_before = live_texture_bytes();
            TextureRect card;
            card.held_divisor = held.divisor;
            card.stretch_mode = StretchMode::KeepAspectCentered;
            card.set_size({120, 80});
            ASSERT_TRUE(card.set_texture_path("face.png"));
            ASSERT_NE(card.texture, nullptr);
            const Vector2 held_size(120 / held.divisor, 80 / held.divisor);
            EXPECT_EQ(card.texture->size(), held_size);
            EXPECT_EQ(live_texture_bytes() - alive_before, size_t(held_size.x * held_size.y * 4));
            // The held copy shows the picture.
            EXPECT_EQ(card.texture->image().get_pixel(held_size.x / 2, held_size.y / 2),
                      source.get_pixel(60, 40));
            EXPECT_EQ(texture_cache().peek("face.png"), nullptr) << "the whole is not kept";
            for (const Case c : held.cases) {
                SCOPED_TRACE(c.scale);
                DrawList list;
                list.set_text_raster_scale(c.scale);
                card.on_draw(list);
                ASSERT_FALSE(list.commands().empty());
                EXPECT_EQ(list.commands().back().texture->size(), c.drawn);
            }
            // Drawn small again, it draws the copy it holds.
            DrawList small;
            small.set_text_raster_scale(0.2f);
            card.on_draw(small);
            ASSERT_FALSE(small.commands().empty());
            EXPECT_EQ(small.commands().back().texture, card.texture);
            EXPECT_EQ(card.texture->size(), held_size);

            TextureRef other = Texture::create(Image::create(10, 10, Color(0, 1, 0)), "other");
            card.set_texture(other);
            DrawList large;
            large.set_text_raster_scale(4.0f);
            card.on_draw(large);
            ASSERT_EQ(large.commands().size(), 1u);
            EXPECT_EQ(large.commands().back().texture, other);
        }
    set_pictures_decode_later(false);
    texture_cache().clear();
}

// The larger copies held cards drew lately outlive the shared cache's letting go (a map
// shown again after a dialog draws the textures it drew, not new ones to decode and upload),
// within their own budget: a sweep over many cards drawn large leaves no more alive.
TEST_F(TextureTest, LargerCopiesCardsDrewStayTheSameWithinTheirBudget) {
    const int pictures = 28;
    for (int i = 0; i < pictures; ++i)
        test::write_png(assets, "card" + std::to_string(i) + ".png", 512, 512,
                        Color(0.05f * i, 0.5f, 0.3f, 1));
    test::write_png(assets, "other.png", 512, 512, Color(1, 1, 1, 1));
    const TextureCache::Limits limits = texture_cache().limits();
    texture_cache().clear();
    texture_cache().set_limits({128, size_t{1} << 20});  // lets every whole go at once
    const size_t alive_before = live_texture_bytes();
    std::vector<std::unique_ptr<TextureRect>> cards;
    uint64_t last_drawn = 0;  // by id: a reference kept here would keep it alive
    for (int i = 0; i < pictures; ++i) {
        auto card = std::make_unique<TextureRect>();
        card->held_divisor = 4;
        card->set_size({512, 512});
        ASSERT_TRUE(card->set_texture_path("card" + std::to_string(i) + ".png"));
        DrawList list;
        card->on_draw(list);
        ASSERT_FALSE(list.commands().empty());
        EXPECT_EQ(list.commands().back().texture->size(), Vector2(512, 512));
        last_drawn = list.commands().back().texture->id();
        cards.push_back(std::move(card));
    }
    // The last drawn, drawn again after the cache let it go, is the same texture.
    texture_cache().get("other.png");
    DrawList again;
    cards.back()->on_draw(again);
    ASSERT_FALSE(again.commands().empty());
    EXPECT_EQ(again.commands().back().texture->id(), last_drawn);
    const size_t held = size_t{pictures} * 128 * 128 * 4;
    EXPECT_LE(live_texture_bytes() - alive_before, held + (size_t{16} << 20) + 512 * 512 * 4 * 2);
    EXPECT_GE(live_texture_bytes() - alive_before, held + 512 * 512 * 4);
    cards.clear();
    texture_cache().set_limits(limits);
    texture_cache().clear();
}

// A zoom sweeping over many cards draws each large for a frame or two: once they no longer
// show, their larger copies go down to a few MB, while the card still drawn keeps its own.
TEST_F(TextureTest, LargerCopiesNoLongerShownGoDownToTheirSmallerBudget) {
    const int pictures = 12;  // 12 MiB of wholes: within the budget of what shows
    for (int i = 0; i < pictures; ++i)
        test::write_png(assets, "swept" + std::to_string(i) + ".png", 512, 512,
                        Color(0.05f * i, 0.3f, 0.6f, 1));
    const TextureCache::Limits limits = texture_cache().limits();
    texture_cache().clear();
    texture_cache().set_limits({128, size_t{1} << 20});  // keeps at most one whole itself
    SceneTree tree;
    std::vector<std::unique_ptr<TextureRect>> cards;
    auto draw = [](TextureRect& card) {
        DrawList list;
        card.on_draw(list);
        return list.commands().empty() ? TextureRef() : list.commands().back().texture;
    };
    std::vector<std::weak_ptr<const Texture>> copies;
    for (int i = 0; i < pictures; ++i) {
        auto card = std::make_unique<TextureRect>();
        card->held_divisor = 4;
        card->set_size({512, 512});
        ASSERT_TRUE(card->set_texture_path("swept" + std::to_string(i) + ".png"));
        TextureRef drawn = draw(*card);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->size(), Vector2(512, 512));
        copies.push_back(drawn);
        cards.push_back(std::move(card));
    }
    auto alive = [&] {
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& c) { return !c.expired(); });
    };
    EXPECT_EQ(alive(), pictures) << "while the sweep shows them, every card's copy stays";
    for (int frame = 0; frame < 6; ++frame) {
        tree.step(1.0 / 60);
        EXPECT_EQ(draw(*cards.front()), copies.front().lock())
            << "the card drawn each frame keeps its copy";
    }
    // The one still drawn, 4 MiB of the others and the one the cache may hold.
    EXPECT_LE(alive(), 1 + 4 + 1);
    cards.clear();
    texture_cache().set_limits(limits);
    texture_cache().clear();
}

TEST_F(TextureTest, CacheLetsTheLeastRecentlyUsedGo) {
    for (int i = 0; i < 4; ++i)
        test::write_png(assets, "t" + std::to_string(i) + ".png", 2, 2, Color(1, 1, 1));
    TextureCache cache({3, 1 << 20});
    ASSERT_NE(cache.get("t0.png"), nullptr);
    cache.get("t1.png");
    cache.get("t2.png");
    ASSERT_NE(cache.get("t0.png"), nullptr);  // used again: the newest now
    cache.get("t3.png");
    EXPECT_TRUE(cache.has("t0.png"));
    EXPECT_FALSE(cache.has("t1.png")) << "the least recently used goes";
    EXPECT_TRUE(cache.has("t2.png"));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.bytes(), 3u * 16);
    EXPECT_EQ(cache.get("missing.png"), nullptr);
    EXPECT_EQ(cache.size(), 3u);  // failures are not remembered
}

// What the budget lets go while a screen holds it comes back as that same texture, whatever
// its file does since; what nothing holds is freed, and read again from its file, pixels and
// all. The pixels alive stay within the budget plus what the screens hold.
TEST_F(TextureTest, ABudgetLetsGoOfWhatNoScreenHolds) {
    const int kinds = 6;
    for (int i = 0; i < kinds; ++i)
        test::write_png(assets, "b" + std::to_string(i) + ".png", 8, 8,
                        Color(0.1f * i, 0.5f, 1.0f - 0.1f * i, 1));
    const size_t each = 8 * 8 * 4;
    const size_t alive_before = live_texture_bytes();
    TextureCache cache({128, 2 * each});
    TextureRef held = cache.get("b0.png");  // a screen keeps this one
    for (int i = 1; i < kinds; ++i) {
        cache.get("b" + std::to_string(i) + ".png");
        EXPECT_LE(cache.bytes(), 2 * each);
        EXPECT_LE(live_texture_bytes() - alive_before, 3 * each)
            << "the budget and the held one, nothing more, after " << i;
    }
    EXPECT_FALSE(cache.has("b0.png"));
    std::filesystem::remove(assets.path() + "/b0.png");
    EXPECT_EQ(cache.get("b0.png"), held) << "still shown: the same texture, no second decode";
    EXPECT_TRUE(cache.has("b0.png"));

    // Let go and held by nothing: decoded again, the same pixels.
    ASSERT_FALSE(cache.has("b1.png"));
    TextureRef again = cache.get("b1.png");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->image().pixels == image_decode_file(assets.path() + "/b1.png").pixels);
    held.reset();
    again.reset();
    cache.clear();
    EXPECT_EQ(live_texture_bytes(), alive_before);
}

// A variant let go while shown is the same variant when asked again, not derived twice.
TEST_F(TextureTest, AVariantStillShownIsNotDerivedAgain) {
    TextureRef src = Texture::create(Image::create(4, 4, Color(1, 0, 0)), "src");
    TextureCache cache;
    cache.set_variant_limits({1, 1 << 20});
    int calls = 0;
    auto same = [&](const Image& in) {
        ++calls;
        return in;
    };
    TextureRef a = cache.variant(src, "a", same);
    TextureRef b = cache.variant(src, "b", same);  // the budget of one lets "a" go
    EXPECT_EQ(cache.variant(src, "a", same), a);
    EXPECT_EQ(cache.variant(src, "b", same), b);
    EXPECT_EQ(calls, 2);
    a.reset();  // let go by the cache and now by its screen: freed
    b.reset();
    cache.variant(src, "a", same);
    EXPECT_EQ(calls, 3);
}

// While reads are kept, a texture the cache let go comes back as the same texture, entered
// as its load would have entered it, without the file being read again.
TEST_F(TextureTest, KeptReadsComeBackWithoutReadingTheFileAgain) {
    for (int i = 0; i < 3; ++i)
        test::write_png(assets, "k" + std::to_string(i) + ".png", 2, 2, Color(1, 1, 1));
    TextureCache cache({2, 1 << 20});
    cache.keep_reads(true);
    TextureRef first = cache.get("k0.png");
    cache.get("k1.png");
    cache.get("k2.png");
    ASSERT_FALSE(cache.has("k0.png"));
    std::filesystem::remove(assets.path() + "/k0.png");
    EXPECT_EQ(cache.get("k0.png"), first);
    EXPECT_TRUE(cache.has("k0.png"));
    EXPECT_FALSE(cache.has("k1.png")) << "the oldest goes, as for a load";
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 2u * 16);
    // Off, nothing is kept: a file gone, its texture held by nothing, is gone.
    cache.keep_reads(false);
    first.reset();
    cache.get("k1.png");
    cache.get("k2.png");
    EXPECT_EQ(cache.get("k0.png"), nullptr);
}

// A packaged picture that is missing is looked for once (a view rebuilt over it would search
// the folders every time); a user file, another asset root, a put or an erase look again.
TEST_F(TextureTest, AMissingPictureIsLookedForOnce) {
    TextureCache cache;
    EXPECT_EQ(cache.get("late.png"), nullptr);
    EXPECT_EQ(cache.missing_count(), 1u);
    test::write_png(assets, "late.png", 2, 2, Color(1, 1, 1));
    EXPECT_EQ(cache.get("late.png"), nullptr) << "not searched for again";
    cache.erase("late.png");
    EXPECT_NE(cache.get("late.png"), nullptr);

    EXPECT_EQ(cache.get("gone.png"), nullptr);
    test::write_png(outside, "gone.png", 2, 2, Color(1, 1, 1));
    set_asset_root(outside.path());
    EXPECT_NE(cache.get("gone.png"), nullptr) << "another root is searched afresh";
    set_asset_root(assets.path());

    EXPECT_EQ(cache.get("user://shots/new.png"), nullptr);
    EXPECT_EQ(cache.missing_count(), 0u);
    test::write_png(user, "shots/new.png", 2, 2, Color(1, 1, 1));
    EXPECT_NE(cache.get("user://shots/new.png"), nullptr) << "a user file may come later";

    EXPECT_EQ(cache.get("put.png"), nullptr);
    cache.put("put.png", Texture::create(Image::create(1, 1, Color(1, 1, 1)), "put.png"));
    EXPECT_NE(cache.get("put.png"), nullptr);
    EXPECT_EQ(cache.get("never.png"), nullptr);
    cache.clear();
    EXPECT_EQ(cache.missing_count(), 0u);
}

TEST_F(TextureTest, CacheBoundsBytesAndSkipsOversizedTextures) {
    test::write_png(assets, "small.png", 4, 4, Color(1, 1, 1));   // 64 bytes
    test::write_png(assets, "medium.png", 6, 6, Color(1, 1, 1));  // 144 bytes
    test::write_png(assets, "huge.png", 20, 20, Color(1, 1, 1));  // 1600 bytes
    TextureCache cache({128, 200});
    cache.get("small.png");
    cache.get("medium.png");  // 64 + 144 > 200: the small one goes
    EXPECT_FALSE(cache.has("small.png"));
    EXPECT_TRUE(cache.has("medium.png"));
    EXPECT_NE(cache.get("huge.png"), nullptr);  // returned ...
    EXPECT_FALSE(cache.has("huge.png"));        // ... but not kept
    EXPECT_TRUE(cache.has("medium.png"));
    cache.set_limits({0, 200});
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST_F(TextureTest, VariantsAreDerivedOnceAndCached) {
    TextureRef src = Texture::create(Image::create(2, 2, Color(1, 0, 0)), "src");
    TextureCache cache;
    int calls = 0;
    auto grey = [&](const Image& in) {
        ++calls;
        Image out = in;
        for (size_t i = 0; i < out.pixels.size(); i += 4)
            out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 54;
        return out;
    };
    TextureRef a = cache.variant(src, "grey", grey);
    TextureRef b = cache.variant(src, "grey", grey);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->image().pixel(0, 0)[0], 54);
    EXPECT_EQ(src->image().pixel(0, 0)[0], 255);  // the source is untouched
    EXPECT_EQ(cache.variant(nullptr, "grey", grey), nullptr);
    EXPECT_EQ(cache.variant(src, "empty", [](const Image&) { return Image{}; }), nullptr);
}

TEST(ImageOps, OpaqueBoundsCropAndResize) {
    Image img = Image::create(10, 8);
    EXPECT_TRUE(image_opaque_bounds(img).empty());
    img.set_pixel(2, 3, Color(1, 1, 1, 1));
    img.set_pixel(6, 5, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(image_opaque_bounds(img), (Rect2i{2, 3, 5, 3}));
    EXPECT_EQ(image_opaque_bounds(img, 200), (Rect2i{2, 3, 1, 1}));
    TextureRef t = Texture::create(img);
    EXPECT_EQ(t->opaque_bounds(), (Rect2i{2, 3, 5, 3}));

    Image crop = image_crop(img, {2, 3, 100, 100});  // clamped to the image
    EXPECT_EQ(crop.width, 8);
    EXPECT_EQ(crop.height, 5);
    EXPECT_EQ(crop.get_pixel(0, 0), Color(1, 1, 1, 1));
    EXPECT_TRUE(image_crop(img, {20, 20, 5, 5}).empty());

    Image half = image_resize(Image::create(4, 4, Color(0, 0, 1, 1)), 2, 2);
    EXPECT_EQ(half.width, 2);
    EXPECT_TRUE(test::near_color(half.get_pixel(1, 1), Color(0, 0, 1, 1)));
    // Averaging keeps transparent neighbours from darkening the colour.
    Image edge = Image::create(2, 1);
    edge.set_pixel(0, 0, Color(1, 1, 1, 1));
    Image one = image_resize(edge, 1, 1);
    EXPECT_TRUE(test::near_color(one.get_pixel(0, 0), Color(1, 1, 1, 0.5f)));
    Image up = image_resize(Image::create(1, 1, Color(0, 1, 0, 1)), 3, 3, false);
    EXPECT_EQ(up.get_pixel(2, 2), Color(0, 1, 0, 1));
    EXPECT_TRUE(image_resize(img, 0, 5).empty());

    // Halving: the averaging resize's pixels, an odd edge kept as its own colour, and a
    // transparent neighbour no darker.
    Image patch = Image::create(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            patch.set_pixel(x, y, Color(x / 6.0f, y / 4.0f, 0.5f, (x + y) % 3 ? 1.0f : 0.4f));
    const Image halved = image_halve(patch);
    const Image resized = image_resize(patch, 3, 2);
    ASSERT_EQ(halved.width, 3);
    ASSERT_EQ(halved.height, 2);
    for (size_t i = 0; i < halved.pixels.size(); ++i)
        EXPECT_LE(std::abs(int(halved.pixels[i]) - int(resized.pixels[i])), 1) << i;
    Image odd = Image::create(3, 1);
    odd.set_pixel(2, 0, Color(0, 1, 0, 1));
    const Image odd_half = image_halve(odd);
    EXPECT_EQ(odd_half.width, 2);
    EXPECT_EQ(odd_half.get_pixel(1, 0), Color(0, 1, 0, 1));
    EXPECT_TRUE(test::near_color(image_halve(edge).get_pixel(0, 0), Color(1, 1, 1, 0.5f)));
}

TEST(ImageOps, PngRoundTrip) {
    test::TempDir dir;
    Image img = Image::create(3, 2, Color(0, 0, 0, 0));
    img.set_pixel(1, 1, Color::from_rgba8(10, 20, 30, 128));
    std::string path = dir.file("x.png");
    ASSERT_TRUE(image_write_png(img, path));
    Image back = image_decode_file(path);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.pixels, img.pixels);
    EXPECT_FALSE(image_write_png(Image{}, dir.file("empty.png")));
    EXPECT_FALSE(image_write_png(img, dir.path() + "/no/such/dir/x.png"));
}

}  // namespace
}  // namespace veltmar
