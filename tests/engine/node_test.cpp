#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/scene_tree.h"

namespace veltmar {
namespace {

// Records lifecycle calls into a shared log.
class NodeProbe : public Node {
  public:
    NodeProbe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
    double processed = 0;
    int physics_ticks = 0;

  protected:
    void on_enter_tree() override { log_->push_back("enter " + get_name()); }
    void on_ready() override { log_->push_back("ready " + get_name()); }
    void on_exit_tree() override { log_->push_back("exit " + get_name()); }
    void on_process(double d) override {
        processed += d;
        log_->push_back("process " + get_name());
    }
    void on_physics_process(double) override { ++physics_ticks; }

  private:
    std::vector<std::string>* log_;
};

TEST(NodeLifecycle, EnterParentFirstReadyChildrenFirstOnceExitChildrenFirst) {
    std::vector<std::string> log;  // outlives the tree, whose teardown still logs exits
    SceneTree tree;
    auto a = std::make_unique<NodeProbe>("A", &log);
    a->create_child<NodeProbe>("B", &log)->create_child<NodeProbe>("C", &log);
    a->create_child<NodeProbe>("D", &log);
    NodeProbe* raw = tree.root()->add_child(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D", "ready C",
                                             "ready B", "ready D", "ready A"}));
    log.clear();
    // Leaving and re-entering does not ready again.
    Node* b = raw->get_node("B");
    std::unique_ptr<Node> held = raw->remove_child(b);
    EXPECT_EQ(log, (std::vector<std::string>{"exit C", "exit B"}));
    EXPECT_FALSE(b->is_inside_tree());
    log.clear();
    raw->add_child_node(std::move(held));
    EXPECT_EQ(log, (std::vector<std::string>{"enter B", "enter C"}));
}

TEST(NodeTree, PathsNamesAndReparenting) {
    SceneTree tree;
    Node* screen = tree.root()->create_child<Node>("Screen");
    Node* layer = screen->create_named<Node>("CardsViewport")->create_named<Node>("CardsLayer");
    Node* card = layer->create_named<Node>("CenterCard");
    EXPECT_EQ(screen->get_node("CardsViewport/CardsLayer/CenterCard"), card);
    EXPECT_EQ(card->get_node("../../.."), screen);
    EXPECT_EQ(card->get_node("/root/Screen"), screen);
    EXPECT_EQ(card->get_path(), "/root/Screen/CardsViewport/CardsLayer/CenterCard");
    EXPECT_EQ(screen->find_child("Center*"), card);
    EXPECT_EQ(screen->get_path_to(card), "CardsViewport/CardsLayer/CenterCard");
    EXPECT_EQ(card->get_path_to(screen), "../../..");
    EXPECT_EQ(screen->get_node("Missing/Thing"), nullptr);

    // Clashing names get numeric suffixes, counting on from a given number.
    Node* s1 = screen->create_named<Node>("FormationSlot");
    Node* s2 = screen->create_named<Node>("FormationSlot");
    Node* t1 = screen->create_named<Node>("Tab02");
    Node* t2 = screen->create_named<Node>("Tab02");
    EXPECT_EQ(s1->get_name(), "FormationSlot");
    EXPECT_EQ(s2->get_name(), "FormationSlot2");
    EXPECT_EQ(t1->get_name(), "Tab02");
    EXPECT_EQ(t2->get_name(), "Tab03");
    // The first free number is taken: a gap left by a removed node, past look-alikes that
    // are not the padded number ("Tab004").
    screen->create_named<Node>("Tab004");
    EXPECT_EQ(screen->create_named<Node>("Tab02")->get_name(), "Tab04");
    screen->remove_child(t2).reset();
    EXPECT_EQ(screen->create_named<Node>("Tab02")->get_name(), "Tab03");
    for (int i = 0; i < 300; ++i) screen->create_named<Node>("Row");
    EXPECT_NE(screen->get_node("Row300"), nullptr);
    EXPECT_EQ(screen->get_node("Row301"), nullptr);
    // A slash would break paths.
    EXPECT_EQ(screen->create_named<Node>("A/B")->get_name(), "A_B");
    EXPECT_NE(screen->get_node("A_B"), nullptr);

    // Reparenting keeps the node (and its metadata); moving children reorders.
    card->set_meta("seat", 3);
    WeakRef<Node> ref = card->weak_ref();
    ASSERT_TRUE(card->reparent(screen, 0));
    EXPECT_TRUE(ref.valid());
    EXPECT_EQ(screen->get_child(0), card);
    EXPECT_EQ(card->get_meta("seat"), Value(3));
    EXPECT_TRUE(card->is_inside_tree());
    EXPECT_FALSE(card->reparent(card));
    EXPECT_FALSE(screen->reparent(card));  // into its own descendant
    screen->move_child(card, -1);
    EXPECT_EQ(screen->get_child(-1), card);

    // Duplicates copy properties, metadata and groups, not the original's identity.
    card->add_to_group("cards");
    card->create_named<Node>("Face");
    std::unique_ptr<Node> copy = card->duplicate();
    EXPECT_NE(copy->get_instance_id(), card->get_instance_id());
    EXPECT_EQ(copy->get_meta("seat"), Value(3));
    EXPECT_TRUE(copy->is_in_group("cards"));
    ASSERT_NE(copy->get_node("Face"), nullptr);
    EXPECT_FALSE(copy->is_inside_tree());
}

// The same names whether the parent walks its few children or keeps its many by name.
TEST(NodeTree, UniqueNamesAlikeForFewAndManySiblings) {
    for (int fillers : {0, 40}) {
        SCOPED_TRACE(fillers);
        SceneTree tree;
        Node* parent = tree.root()->create_child<Node>("Parent");
        for (int i = 0; i < fillers; ++i) parent->create_named<Node>("Filler");
        std::vector<Node*> cards;
        for (int i = 0; i < 5; ++i) cards.push_back(parent->create_named<Node>("Card"));
        EXPECT_EQ(cards[4]->get_name(), "Card5");
        // A removed number is given again before the next past the run.
        parent->remove_child(cards[2]).reset();
        EXPECT_EQ(parent->create_named<Node>("Card")->get_name(), "Card3");
        EXPECT_EQ(parent->create_named<Node>("Card")->get_name(), "Card6");
        // A renamed node frees its old name, and is not counted against its new one.
        cards[1]->set_name("Moved");
        EXPECT_EQ(parent->get_node("Moved"), cards[1]);
        EXPECT_EQ(parent->get_node("Card2"), nullptr);
        cards[3]->set_name("Card4");
        EXPECT_EQ(cards[3]->get_name(), "Card4");
        cards[3]->set_name("Card");
        EXPECT_EQ(cards[3]->get_name(), "Card2");
        EXPECT_EQ(parent->get_node("Card2"), cards[3]);
        EXPECT_EQ(parent->create_named<Node>("Card")->get_name(), "Card4");
        // Padded numbers keep their width; look-alikes of another width do not count.
        parent->create_named<Node>("Tab02");
        parent->create_named<Node>("Tab004");
        EXPECT_EQ(parent->create_named<Node>("Tab02")->get_name(), "Tab03");
        EXPECT_EQ(parent->create_named<Node>("Tab02")->get_name(), "Tab04");
    }
}

TEST(NodeFree, QueueFreeDuringSignalEmissionIsDeferred) {
    SceneTree tree;
    Node* host = tree.root()->create_child<Node>("Host");
    Signal<int> fired;
    int calls = 0;
    WeakRef<Node> ref = host->weak_ref();
    ObjectId id = host->get_instance_id();
    fired.connect([&](int) {
        host->queue_free();
        ++calls;
    });
    fired.connect([&](int) {
        // The node still lives while the emission runs.
        EXPECT_TRUE(ref.valid());
        EXPECT_TRUE(host->is_queued_for_deletion());
        ++calls;
    });
    fired.emit(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ref.valid());
    tree.step(1.0 / 60);
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(Node::is_instance_id_valid(id));
    EXPECT_EQ(tree.root()->get_child_count(), 0);
}

TEST(NodeFree, HandlersMayDestroyTheEmitterOrDisconnect) {
    // A handler that destroys the signal's owner stops the emission safely.
    auto owner = std::make_unique<Node>("Owner");
    int later = 0;
    owner->renamed.connect([&] { owner.reset(); });
    owner->renamed.connect([&] { ++later; });
    owner->set_name("Other");
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0);

    Signal<> s;
    int a = 0, b = 0;
    ConnectionId second = 0;
    s.connect([&] {
        ++a;
        s.disconnect(second);
    });
    second = s.connect([&] { ++b; });
    s.emit();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST(Signals, OnceTagsBlockingAndOwners) {
    Signal<int> s;
    std::vector<std::string> seen;
    s.connect_once([&](int v) { seen.push_back("once" + std::to_string(v)); });
    s.connect_tagged("sound", [&](int) { seen.push_back("sound"); });
    s.connect([&](int) { seen.push_back("plain"); });
    s.emit(1);
    s.emit(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"once1", "sound", "plain", "sound", "plain"}));
    // "Drop every press handler but the sound manager's."
    EXPECT_EQ(s.disconnect_all_except("sound"), 1u);
    seen.clear();
    s.emit(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"sound"}));

    Node node("N");
    int n = 0;
    node.ready.connect([&] { ++n; });
    node.set_block_signals(true);
    node.ready.emit();
    EXPECT_EQ(n, 0);
    node.set_block_signals(false);
    node.ready.emit();
    EXPECT_EQ(n, 1);

    Signal<> bound;
    int m = 0;
    {
        Node listener("L");
        bound.connect_bound(listener.life_token(), [&] { ++m; });
        bound.emit();
    }
    bound.emit();
    EXPECT_EQ(m, 1);
    EXPECT_EQ(bound.connection_count(), 0u);
}

// A signal makes its state at its first handler or block; a lone handler runs without a
// copy of the list, so it must be as safe as one of many.
TEST(Signals, ALoneHandlerAndASignalWithoutHandlers) {
    Signal<int> never;
    never.emit(1);
    EXPECT_FALSE(never.is_blocked());
    EXPECT_EQ(never.connection_count(), 0u);
    EXPECT_FALSE(never.disconnect(1));
    never.set_blocked(false);
    never.set_blocked(true);
    int late = 0;
    never.connect([&](int) { ++late; });
    never.emit(1);
    EXPECT_EQ(late, 0);
    never.set_blocked(false);
    never.emit(1);
    EXPECT_EQ(late, 1);

    // The lone handler disconnects itself and connects another: it runs once, the new one
    // only from the next emission, and what it captured lives until it returns.
    Signal<int> lone;
    std::vector<int> seen;
    ConnectionId first = 0;
    auto held = std::make_shared<int>(7);
    first = lone.connect([&, held](int v) {
        lone.disconnect(first);
        seen.push_back(v * *held);
        lone.connect([&](int w) { seen.push_back(-w); });
    });
    held.reset();
    lone.emit(1);
    lone.emit(2);
    EXPECT_EQ(seen, (std::vector<int>{7, -2}));

    // The lone handler destroys the signal's owner.
    auto owner = std::make_unique<Node>("Owner");
    owner->renamed.connect([&] { owner.reset(); });
    owner->set_name("Other");
    EXPECT_EQ(owner, nullptr);

    // A lone once-handler and a lone bound one whose owner went.
    Signal<> once;
    int calls = 0;
    once.connect_once([&] { ++calls; });
    once.emit();
    once.emit();
    EXPECT_EQ(calls, 1);
    Signal<> bound;
    {
        Node listener("L");
        bound.connect_bound(listener.life_token(), [&] { ++calls; });
    }
    bound.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bound.connection_count(), 0u);
}

TEST(SceneTreeFrames, PauseModesPrioritiesAndPhysicsTicks) {
    std::vector<std::string> log;  // outlives the tree, whose teardown still logs exits
    SceneTree tree;
    auto* late = tree.root()->create_child<NodeProbe>("Late", &log);
    auto* early = tree.root()->create_child<NodeProbe>("Early", &log);
    auto* always = tree.root()->create_child<NodeProbe>("Always", &log);
    for (NodeProbe* p : {late, early, always}) {
        p->set_process(true);
        p->set_physics_process(true);
    }
    late->set_process_priority(5);
    early->set_process_priority(-5);
    always->set_process_mode(ProcessMode::Always);
    log.clear();
    tree.step(1.0 / 30);
    EXPECT_EQ(log, (std::vector<std::string>{"process Early", "process Always", "process Late"}));
    EXPECT_EQ(early->physics_ticks, 2);  // two 1/60 ticks in 1/30 s

    tree.set_paused(true);
    log.clear();
    tree.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"process Always"}));
    EXPECT_FALSE(early->can_process());
    EXPECT_TRUE(always->can_process());

    // Disabled turns a whole subtree off through inheritance.
    tree.set_paused(false);
    auto* child = early->create_child<NodeProbe>("Child", &log);
    child->set_process(true);
    early->set_process_mode(ProcessMode::Disabled);
    log.clear();
    tree.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"process Always", "process Late"}));

    int frames = 0;
    tree.process_frame.connect([&](double) { ++frames; });
    tree.step(0.01);
    EXPECT_EQ(frames, 1);
}

TEST(SceneTreeFrames, DeferredCallsBackRequestGroupsAndServices) {
    SceneTree tree;
    std::vector<std::string> order;
    Node* a = tree.root()->create_child<Node>("A");
    a->add_to_group("modal_backdrops");
    Node* b = a->create_child<Node>("B");
    b->add_to_group("modal_backdrops");
    a->call_deferred([&] { order.push_back("deferred"); });
    Node* c = a->create_child<Node>("C");
    c->add_to_group("modal_backdrops");
    c->call_deferred([&] { order.push_back("never"); });
    a->remove_child(c).reset();  // freed before the frame ends: its call is dropped
    b->queue_free();
    tree.back_requested.connect([&] { order.push_back("back"); });
    tree.request_back();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(tree.get_nodes_in_group("modal_backdrops").size(), 2u);
    tree.step(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"deferred", "back"}));
    EXPECT_EQ(tree.get_nodes_in_group("modal_backdrops"), std::vector<Node*>{a});

    std::vector<Node*> added;
    tree.node_added.connect([&](Node* n) { added.push_back(n); });
    Node* sound = tree.add_service(std::make_unique<Node>("SoundManager"));
    EXPECT_EQ(tree.service("SoundManager"), sound);
    EXPECT_EQ(SceneTree::current()->service("SoundManager"), sound);
    EXPECT_EQ(added, std::vector<Node*>{sound});
}

// The subtree counts the frame walk and the group look-ups skip by, after each change, and
// the walk's order against every processing node in tree order.
TEST(SceneTreeFrames, SubtreeCountsFollowEveryChangeAndTheWalkKeepsTreeOrder) {
    std::vector<std::string> log;
    SceneTree tree;
    Node* root = tree.root();
    auto* a = root->create_child<NodeProbe>("A", &log);
    auto* b = a->create_child<NodeProbe>("B", &log);
    auto* c = root->create_child<NodeProbe>("C", &log);
    std::unique_ptr<Node> held;
    struct Step {
        const char* what;
        std::function<void()> act;
        int root_process, a_process, c_process, root_physics, root_grouped;
    };
    const std::vector<Step> steps = {
        {"nothing yet", [] {}, 0, 0, 0, 0, 0},
        {"B processes", [&] { b->set_process(true); }, 1, 1, 0, 0, 0},
        {"set twice counts once", [&] { b->set_process(true); }, 1, 1, 0, 0, 0},
        {"A processes too", [&] { a->set_process(true); }, 2, 2, 0, 0, 0},
        {"B's physics", [&] { b->set_physics_process(true); }, 2, 2, 0, 1, 0},
        {"B in a group", [&] { b->add_to_group("x"); }, 2, 2, 0, 1, 1},
        {"and in a second", [&] { b->add_to_group("y"); }, 2, 2, 0, 1, 1},
        {"B moves under C", [&] { b->reparent(c); }, 2, 1, 1, 1, 1},
        {"B off again", [&] { b->set_process(false); }, 1, 1, 0, 1, 1},
        {"C leaves the tree", [&] { held = root->remove_child(c); }, 1, 1, 0, 0, 0},
        {"off the tree it still counts", [&] { b->set_process(true); }, 1, 1, 1, 0, 0},
        {"C comes back under A", [&] { a->add_child(std::move(held)); }, 2, 2, 1, 1, 1},
        {"C's copy counts its own", [&] { root->add_child_node(c->duplicate()); }, 3, 2, 1, 2, 2},
        {"B leaves one group", [&] { b->remove_from_group("x"); }, 3, 2, 1, 2, 2},
        {"and the other", [&] { b->remove_from_group("y"); }, 3, 2, 1, 2, 1},
        {"a freed copy", [&] { root->remove_child(root->get_child(-1)).reset(); }, 2, 2, 1, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(root->processing_in_subtree(), step.root_process);
        EXPECT_EQ(a->processing_in_subtree(), step.a_process);
        EXPECT_EQ(c->processing_in_subtree(), step.c_process);
        EXPECT_EQ(root->physics_processing_in_subtree(), step.root_physics);
        EXPECT_EQ(root->grouped_in_subtree(), step.root_grouped);
    }
    // Idle branches around the processing ones: the walk still goes in tree order.
    for (int i = 0; i < 3; ++i) a->create_child<NodeProbe>("Idle" + std::to_string(i), &log);
    auto* last = root->create_child<NodeProbe>("Last", &log);
    last->set_process(true);
    log.clear();
    tree.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"process A", "process B", "process Last"}));
    c->add_to_group("z");
    EXPECT_EQ(tree.get_nodes_in_group("z"), std::vector<Node*>{c});
}

}  // namespace
}  // namespace veltmar
