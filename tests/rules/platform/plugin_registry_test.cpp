/*
 * Checks a registry that lets the caller reach plug-ins by name and hear their signals. A method
 * call answers at once, while a signal is queued on whichever thread emits it and reaches its
 * handlers only when drain() is called. The tests therefore emit first, drain afterwards and
 * compare what the handlers recorded.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/plugin_registry.h"

using namespace veltmar;
using namespace veltmar::platform;

namespace {

std::shared_ptr<SimplePlugin> store_bridge() {
    auto p = std::make_shared<SimplePlugin>();
    p->add_method("localSaveKey", [](const Array& args) {
        return Value(args.get(0).as_bool() ? std::string(64, 'a') : std::string());
    });
    return p;
}

}  // namespace

TEST(PluginRegistry, CallsReachRegisteredSingletonsOnly) {
    PluginRegistry plugins;
    EXPECT_FALSE(plugins.has_singleton("TapTapBridge"));
    // An unknown plug-in gives an empty Value and no error, and so does an unknown method further
    // down.
    EXPECT_EQ(plugins.call("TapTapBridge", "localSaveKey", {true}), Value());

    auto bridge = store_bridge();
    ASSERT_TRUE(plugins.register_singleton("TapTapBridge", bridge));
    EXPECT_FALSE(plugins.register_singleton("TapTapBridge", store_bridge()));
    EXPECT_FALSE(plugins.register_singleton("Empty", nullptr));
    EXPECT_TRUE(plugins.has_singleton("TapTapBridge"));
    EXPECT_TRUE(plugins.has_method("TapTapBridge", "localSaveKey"));
    EXPECT_FALSE(plugins.has_method("TapTapBridge", "login"));
    EXPECT_EQ(plugins.call("TapTapBridge", "localSaveKey", {true}).str().size(), 64u);
    EXPECT_EQ(plugins.call("TapTapBridge", "login"), Value());

    EXPECT_TRUE(plugins.unregister_singleton("TapTapBridge"));
    EXPECT_FALSE(plugins.has_singleton("TapTapBridge"));
}

TEST(PluginRegistry, SignalsWaitForTheDrainAndKeepTheirOrder) {
    PluginRegistry plugins;
    auto bridge = store_bridge();
    plugins.register_singleton("TapTapBridge", bridge);
    std::vector<std::string> seen;
    plugins.connect("TapTapBridge", "sdk_event",
                    [&](const Array& args) { seen.push_back(args.get_string(0)); });

    std::thread native([&] {
        bridge->emit_signal("sdk_event", {"ready", 0, "", ""});
        bridge->emit_signal("sdk_event", {"compliance", 500, "", "acct"});
        bridge->emit_signal("other_signal", {"x"});
    });
    // Joining first means all three signals are queued before anything is checked.
    native.join();
    EXPECT_TRUE(seen.empty());  // nothing runs on the plug-in's thread
    EXPECT_EQ(plugins.pending(), 3u);
    // The count is of signals, not of handler runs: other_signal has no handler but is still
    // drained, so three go out and two are seen.
    EXPECT_EQ(plugins.drain(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "compliance"}));
    EXPECT_EQ(plugins.drain(), 0u);

    // After unregistering, the plug-in's signals go nowhere.
    plugins.unregister_singleton("TapTapBridge");
    bridge->emit_signal("sdk_event", {"late"});
    EXPECT_EQ(plugins.pending(), 0u);
}

TEST(PluginRegistry, HandlersMayChangeConnectionsWhileDelivered) {
    PluginRegistry plugins;
    std::vector<std::string> seen;
    // Declared ahead of the first handler, which captures it by reference; it gets its real value
    // below, before the drain runs that handler.
    PluginConnection second = 0;
    plugins.connect("WindowLayoutBridge", "changed", [&](const Array&) {
        seen.push_back("first");
        plugins.disconnect(second);                         // skipped at once
        plugins.emit("WindowLayoutBridge", "changed", {});  // waits for the next drain
    });
    second = plugins.connect("WindowLayoutBridge", "changed",
                             [&](const Array&) { seen.push_back("second"); });
    plugins.emit("WindowLayoutBridge", "changed", {});
    // Only the signal queued beforehand is delivered. If the one emitted by the handler joined the
    // same drain, the handler would keep feeding it without end.
    EXPECT_EQ(plugins.drain(), 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(plugins.is_connected(second));
    EXPECT_EQ(plugins.pending(), 1u);
}
