#pragma once
// The least physics the game needs: rigid bodies moved by their velocity at each fixed
// step, and colliders that rays can hit. Colliders take their tag and layer from their
// object; only colliders of active, living objects are hit.
#include "engine/component.h"
#include "engine/math.h"

namespace tumble {

class Rigid_Body : public Component {
  public:
    Vector velocity{0};
    bool is_kinematic = false;  // kinematic bodies are not moved by their velocity
    bool use_gravity = false;   // the world's gravity applies (when the world has one)

    void integrate(float step, Vector gravity, float drag);

    template <class V>
    void fields(V& v) {
        v("velocity", velocity);
        v("is_kinematic", is_kinematic);
        v("use_gravity", use_gravity);
    }
};

class Collider : public Component {
  public:
    // Ray in the object's local space: origin o, direction d (not normalised). Returns the
    // smallest parameter t >= 0 at which o + d t is on the shape, or a negative value.
    virtual float intersect_local(Vector o, Vector d) const = 0;
    bool enabled = true;
};

// A box of `size` about `center` in the object's local space.
class Box_Collider : public Collider {
  public:
    Vector center{0};
    Vector size{1};
    float intersect_local(Vector o, Vector d) const override;
    template <class V>
    void fields(V& v) {
        v("center", center);
        v("size", size);
    }
};

class Sphere_Collider : public Collider {
  public:
    Vector center{0};
    float radius = 0.5f;
    float intersect_local(Vector o, Vector d) const override;
    template <class V>
    void fields(V& v) {
        v("center", center);
        v("radius", radius);
    }
};

// A cylinder about the local z axis (a thin one is a disc: the rings of a target).
class Cylinder_Collider : public Collider {
  public:
    Vector center{0};
    float radius = 0.5f;
    float height = 0.1f;  // along local z
    float intersect_local(Vector o, Vector d) const override;
    template <class V>
    void fields(V& v) {
        v("center", center);
        v("radius", radius);
        v("height", height);
    }
};

}  // namespace tumble
