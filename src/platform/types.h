#pragma once
// Vector and colour types shared by the engine and the game. y is up and the map
// lies in the x-z plane; rotations are quaternions, Euler angles are degrees and
// compose as yaw (y), then pitch (x), then roll (z): q = Ry * Rx * Rz.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hive {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);  // degrees, each in [0, 360)

}  // namespace hive
