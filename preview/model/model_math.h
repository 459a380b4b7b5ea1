#pragma once

#include <array>
#include <cmath>

// The little linear algebra the preview needs: points, quaternions and 4x4 matrices as the model
// text stores them (row-major, column vectors, translation in the fourth column).
namespace gantrix::preview {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float length(Vec3 a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// A rotation as the model text stores it: x y z w.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }
    float at(int row, int col) const { return m[static_cast<std::size_t>(row * 4 + col)]; }
    Vec3 translation() const { return {at(0, 3), at(1, 3), at(2, 3)}; }

    static Mat4 translate(Vec3 t) {
        Mat4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }

    // The rotation of a quaternion (normalised here, as stored keys are rounded) then a move.
    static Mat4 fromPosQuat(Vec3 p, Quat q) {
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (n > 0.0f) {
            q = {q.x / n, q.y / n, q.z / n, q.w / n};
        }
        Mat4 r;
        r.at(0, 0) = 1 - 2 * (q.y * q.y + q.z * q.z);
        r.at(0, 1) = 2 * (q.x * q.y - q.z * q.w);
        r.at(0, 2) = 2 * (q.x * q.z + q.y * q.w);
        r.at(1, 0) = 2 * (q.x * q.y + q.z * q.w);
        r.at(1, 1) = 1 - 2 * (q.x * q.x + q.z * q.z);
        r.at(1, 2) = 2 * (q.y * q.z - q.x * q.w);
        r.at(2, 0) = 2 * (q.x * q.z - q.y * q.w);
        r.at(2, 1) = 2 * (q.y * q.z + q.x * q.w);
        r.at(2, 2) = 1 - 2 * (q.x * q.x + q.y * q.y);
        r.at(0, 3) = p.x;
        r.at(1, 3) = p.y;
        r.at(2, 3) = p.z;
        return r;
    }

    // A turn of `degrees` about the unit axis `axis` through the origin (right-handed).
    static Mat4 rotate(Vec3 axis, float degrees) {
        const float half = degrees * 3.14159265358979f / 360.0f;
        const float s = std::sin(half);
        return fromPosQuat({}, {axis.x * s, axis.y * s, axis.z * s, std::cos(half)});
    }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.at(i, k) * b.at(k, j);
            }
            r.at(i, j) = sum;
        }
    }
    return r;
}

inline Vec3 transformPoint(const Mat4& a, Vec3 p) {
    return {a.at(0, 0) * p.x + a.at(0, 1) * p.y + a.at(0, 2) * p.z + a.at(0, 3),
            a.at(1, 0) * p.x + a.at(1, 1) * p.y + a.at(1, 2) * p.z + a.at(1, 3),
            a.at(2, 0) * p.x + a.at(2, 1) * p.y + a.at(2, 2) * p.z + a.at(2, 3)};
}

// The inverse of a rigid or scaled affine matrix (bottom row 0 0 0 1): the 3x3 part inverted by
// its cofactors, the move undone. A singular 3x3 part gives the identity.
inline Mat4 inverseAffine(const Mat4& a) {
    const float c00 = a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1);
    const float c01 = a.at(1, 2) * a.at(2, 0) - a.at(1, 0) * a.at(2, 2);
    const float c02 = a.at(1, 0) * a.at(2, 1) - a.at(1, 1) * a.at(2, 0);
    const float det = a.at(0, 0) * c00 + a.at(0, 1) * c01 + a.at(0, 2) * c02;
    if (std::fabs(det) < 1e-12f) {
        return Mat4{};
    }
    const float inv = 1.0f / det;
    Mat4 r;
    r.at(0, 0) = c00 * inv;
    r.at(0, 1) = (a.at(0, 2) * a.at(2, 1) - a.at(0, 1) * a.at(2, 2)) * inv;
    r.at(0, 2) = (a.at(0, 1) * a.at(1, 2) - a.at(0, 2) * a.at(1, 1)) * inv;
    r.at(1, 0) = c01 * inv;
    r.at(1, 1) = (a.at(0, 0) * a.at(2, 2) - a.at(0, 2) * a.at(2, 0)) * inv;
    r.at(1, 2) = (a.at(0, 2) * a.at(1, 0) - a.at(0, 0) * a.at(1, 2)) * inv;
    r.at(2, 0) = c02 * inv;
    r.at(2, 1) = (a.at(0, 1) * a.at(2, 0) - a.at(0, 0) * a.at(2, 1)) * inv;
    r.at(2, 2) = (a.at(0, 0) * a.at(1, 1) - a.at(0, 1) * a.at(1, 0)) * inv;
    const Vec3 t = a.translation();
    for (int i = 0; i < 3; ++i) {
        r.at(i, 3) = -(r.at(i, 0) * t.x + r.at(i, 1) * t.y + r.at(i, 2) * t.z);
    }
    return r;
}

}  // namespace gantrix::preview
