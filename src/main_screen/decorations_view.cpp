/*
 * Moves two long-lived effect nodes between the host and the map area, so their motion carries on
 * from where it stopped instead of starting anew. park takes them out of the area and attach
 * brings them back or builds them; park has to run before the area is destroyed, since the area
 * owns them while they are attached.
 */
#include "main_screen/decorations_view.h"

#include "core/random.h"
#include "engine/render/texture.h"
#include "main_screen/ambient_particles_effect.h"
#include "main_screen/flying_riders_effect.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"

namespace veltmar::main_screen {

DecorationsView::DecorationsView(MainScreen& screen) : MainScreenPart(DECORATIONS_PART, screen) {}

void DecorationsView::park() {
    MainScreen* s = screen();
    Node* host = s ? s->host().host_node() : nullptr;
    // Each node is handled by itself; one not yet made, or already freed, is skipped.
    for (WeakRef<Node>* ref : {&flying_roles_, &ambient_}) {
        Node* n = ref->get();
        if (!n || !host) continue;
        if (n->get_parent() != host) n->reparent(host);
        if (Control* c = to_control(n)) c->hide();
        n->set_process_mode(ProcessMode::Disabled);
    }
}

void DecorationsView::read_pictures_ahead() {
    // Live motes already have their pictures, so there is nothing to warm up.
    if (ambient_.valid()) return;
    for (const char* path : {AMBIENT_MOTE_TEXTURE, AMBIENT_GLOW_TEXTURE}) texture_cache().get(path);
}

void DecorationsView::attach(Control* area) {
    if (!area) return;
    auto place = [&](WeakRef<Node>& ref, const char* name, int layer, auto make) {
        // A node already in the area is only adopted: its place, layer and process mode stay
        // untouched.
        if (Node* existing = area->get_node(name)) {
            ref = existing->weak_ref<Node>();
            return;
        }
        if (Node* parked = ref.get()) {
            parked->reparent(area);
        } else {
            auto node = make();
            node->set_name(name);
            ref = area->add_child(std::move(node))->template weak_ref<Node>();
        }
        // Undoes what park did and sets the geometry again, for parked and new nodes alike.
        if (Control* c = to_control(ref.get())) {
            c->set_position({0, 0});
            c->set_size({750, 1334});
            c->z_as_relative = false;
            c->set_z_index(layer);
            c->show();
        }
        ref->set_process_mode(ProcessMode::Inherit);
    };
    // The low bit is forced on, so the seed is odd and never zero: 6 becomes 7, and 7 stays 7.
    const uint64_t riders_seed = SeededRandom::derive_seed(stream_seed_, "flying_riders") | 1u;
    place(flying_roles_, "MainScreenFlyingRoles", MAIN_LAYER_FLYING_ROLES, [riders_seed] {
        auto n = std::make_unique<FlyingRolesEffect>();
        n->configure(Rect2(0, 0, 750, 1334), true, riders_seed);
        return n;
    });
    place(ambient_, "MainAmbientParticles", MAIN_LAYER_AMBIENT_PARTICLES, [] {
        auto n = std::make_unique<AmbientParticlesEffect>();
        n->configure(Rect2(0, 0, 750, 1334));
        return n;
    });
}

}  // namespace veltmar::main_screen
