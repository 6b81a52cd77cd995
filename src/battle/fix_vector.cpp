/*
 * Computes the distance, interpolation, normalization and text forms of the two Fix64 vector
 * types.
 */
#include "battle/fix_vector.h"

namespace {
// Below this length a direction is noise: the double 0.0001 in raw units.
const Fix64 kShortest = Fix64::FromDoubleSilent(0.0001);
}  // namespace

Fix64 FixVector2::Distance(const FixVector2& a, const FixVector2& b) { return Magnitude(a - b); }

// A vector whose squared length truncates to zero keeps its components. Otherwise both are scaled
// by one reciprocal: a length of 5 gives inv raw 13107, so x = 3 ends as raw 39321, just under
// 0.6.
void FixVector2::Normalize() {
    Fix64 s = x * x + y * y;
    if (s == Fix64::Zero) return;
    Fix64 m = Fix64::Sqrt(s);
    if (m < kShortest) return;
    Fix64 inv = Fix64::FromInt64(1) / m;
    x = x * inv;
    y = y * inv;
}

std::string FixVector2::ToString() const { return "x:" + x.ToString() + " y:" + y.ToString(); }

Fix64 FixVector3::Distance(const FixVector3& a, const FixVector3& b) { return Magnitude(a - b); }

FixVector3 FixVector3::Lerp(const FixVector3& from, const FixVector3& to, Fix64 factor) {
    return from * (Fix64::One - factor) + to * factor;
}

void FixVector3::Normalize() {
    Fix64 s = x * x + y * y + z * z;
    Fix64 m = s == Fix64::Zero ? Fix64::Zero : Fix64::Sqrt(s);
    // Unlike FixVector2, a vector too short to normalize becomes zero here.
    if (m < kShortest) {
        x = y = z = Fix64::Zero;
        return;
    }
    Fix64 inv = Fix64::FromInt64(1) / m;
    x = x * inv;
    y = y * inv;
    z = z * inv;
}

std::string FixVector3::ToString() const {
    return "x:" + x.ToString() + " y:" + y.ToString() + " z:" + z.ToString();
}
