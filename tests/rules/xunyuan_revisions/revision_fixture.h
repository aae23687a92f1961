/*
 * Builds the event templates that the tests feed to the revision rules, from single choices up to
 * whole templates. Choices go into a node, nodes go into a template under their ids, and the two
 * readers at the end walk the same path back down. Dict and Array act as shared handles here, so a
 * record fetched from a template can be changed in place and the template shows the change.
 */
#pragma once

// Small templates and tables for the story revision layers' tests.

#include <gtest/gtest.h>

#include <string>

#include "core/record_io.h"
#include "core/value.h"

namespace veltmar::xunyuan_revisions::fixture {

// A table written inline as JSON.
inline Value json(const std::string& text) {
    // EXPECT_TRUE does not stop the test, so malformed JSON is reported with its reason and the
    // caller still goes on with whatever value the parse left.
    RecordResult parsed = parse_json(text);
    EXPECT_TRUE(parsed.ok) << parsed.reason;
    return parsed.value;
}

inline Dict plain(const char* text, const char* result = "{actor}看了看。") {
    return Dict{{"text", text},
                {"cost", "none"},
                {"result_text", result},
                {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}}}};
}

inline Dict route(const char* text, const char* next, const char* transition = "{actor}往里走。") {
    return Dict{{"text", text},
                {"cost", "none"},
                {"next", next},
                {"transition_text", transition},
                {"effects", Dict()}};
}

inline Dict enemy(const char* name = "石螯") {
    return Dict{{"enemy_name", name},
                {"enemy_role", "井中妖物"},
                {"enemy_gender", "男"},
                {"enemy_realm", "炼气五层"},
                {"enemy_persona", "脾气暴躁"},
                {"enemy_artifact", "铁钳"},
                {"enemy_martial_art", "夹石功"},
                {"enemy_movement_attr", "横行"},
                {"enemy_cultivation_attr", "水行"},
                {"enemy_equipment", Array{Dict{{"name", "铁钳"}}, Dict{{"name", "石甲"}}}},
                {"enemy_martial_arts", Array{Dict{{"name", "夹石功"}}}},
                {"enemy_traits", Array{Dict{{"name", "硬壳"}}}},
                {"win", Dict{{"attack", 1.0}}},
                {"loss", Dict{{"vitality", -1.0}}}};
}

// The default enemy is built anew on each call, so changing one fight's battle does not reach
// another's.
inline Dict fight(const char* text, Dict battle = enemy(), const char* next = nullptr) {
    Dict c{{"text", text},
           {"cost", "none"},
           {"result_text", "{actor}出手。"},
           {"effects", Dict{{"battle", battle}}}};
    // The key is left out when there is no next node, so has() can tell a closing fight from one
    // that leads on.
    if (next) c.set("next", next);
    return c;
}

inline Dict node(Array choices, const char* text = nullptr) {
    Dict n{{"choices", choices}};
    if (text) n.set("text", text);
    return n;
}

inline Dict tpl(const char* id, Dict nodes, const char* entry = "{actor}出门。") {
    return Dict{
        {"id", id}, {"name", "旧名"}, {"entry", entry}, {"enabled", true}, {"nodes", nodes}};
}

// The result is a handle into the template: calling set() on it edits the template itself, which
// several tests rely on.
inline Dict choice_at(const Dict& t, const char* node_id, size_t i) {
    return t.get_dict("nodes").get_dict(node_id).get_array("choices").get_dict(
        static_cast<int64_t>(i));
}

inline Dict battle_at(const Dict& t, const char* node_id, size_t i) {
    return choice_at(t, node_id, i).get_dict("effects").get_dict("battle");
}

}  // namespace veltmar::xunyuan_revisions::fixture
