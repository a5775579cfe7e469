// Three-component vector used for coordinates, directions and vector data values.
#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>

/// A point or vector of three components. Printed as "(x,y,z)" with no blanks.
template <typename T>
class KbVec3 {
 public:
  T x{}, y{}, z{};

  constexpr KbVec3() = default;
  constexpr KbVec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}

  /// Component access, 0 = x, 1 = y, 2 = z (unchecked).
  T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
  const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

  void setValue(T ax, T ay, T az) {
    x = ax;
    y = ay;
    z = az;
  }

  KbVec3& operator+=(const KbVec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  KbVec3& operator-=(const KbVec3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  KbVec3& operator*=(T s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  KbVec3& operator/=(T s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  friend KbVec3 operator+(KbVec3 a, const KbVec3& b) { return a += b; }
  friend KbVec3 operator-(KbVec3 a, const KbVec3& b) { return a -= b; }
  friend KbVec3 operator*(KbVec3 a, T s) { return a *= s; }
  friend KbVec3 operator*(T s, KbVec3 a) { return a *= s; }
  friend KbVec3 operator/(KbVec3 a, T s) { return a /= s; }
  KbVec3 operator-() const { return KbVec3(-x, -y, -z); }

  friend bool operator==(const KbVec3& a, const KbVec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend bool operator!=(const KbVec3& a, const KbVec3& b) { return !(a == b); }

  T dot(const KbVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  KbVec3 cross(const KbVec3& o) const {
    return KbVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
  }
  T sqrLength() const { return (x * x + y * y) + z * z; }
  T length() const { return std::sqrt((x * x + y * y) + z * z); }

  /// Divides the vector by its length; a zero-length vector becomes (0,0,0).
  /// @return the length before normalisation.
  T normalize() {
    const T len = length();
    if (len == T(0)) {
      x = y = z = T(0);
    } else {
      x /= len;
      y /= len;
      z /= len;
    }
    return len;
  }

  friend std::ostream& operator<<(std::ostream& os, const KbVec3& v) {
    return os << '(' << v.x << ',' << v.y << ',' << v.z << ')';
  }
};

using KbVec3d = KbVec3<double>;
