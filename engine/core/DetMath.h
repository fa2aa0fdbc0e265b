#pragma once
// Trigonometry that gives the same bits on every platform.
//
// C libraries differ in the last bit of sin, cos, tan, atan2, asin and acos (glibc on x86-64 and on
// arm64 disagree on some of them, the WebAssembly libc on most), and a battle's physics amplifies
// one bit into another battle. These use only IEEE-exact operations (+ - * / sqrt, rounding to an
// integer) in double precision, so the float results are correctly rounded in all but vanishingly
// rare cases and identical everywhere.
//
// DetMath.cpp also defines the C library's own names (sinf, cos, atan2f, ...) with these, so the
// physics library and every header that calls them get the same numbers as the game's code.

namespace qm::detmath {

/// sin, cos and tan of x radians.
double Sin(double x);
double Cos(double x);
double Tan(double x);
/// Both at once (one range reduction).
void SinCos(double x, double& s, double& c);
/// The same rounded to float, bit for bit, by a shorter way for nearly every angle (the physics
/// asks for these at every step of every body).
float SinF(float x);
float CosF(float x);
void SinCosF(float x, float& s, float& c);
/// Arc tangent in (-pi/2, pi/2).
double Atan(double x);
/// The angle of (x, y) in [-pi, pi], with the C library's signed-zero and infinity rules.
double Atan2(double y, double x);
/// Arc sine and cosine; NaN outside [-1, 1].
double Asin(double x);
double Acos(double x);

}  // namespace qm::detmath
