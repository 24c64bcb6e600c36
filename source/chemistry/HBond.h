// The hydrogen-bond term of a donor hydrogen and an acceptor oxygen: inside a window of
// distances and angles it blends the charge product, boosted, with the pair's van der
// Waals energy. The criterion is process-wide and set from the parameter file.
#pragma once

namespace Chemistry {

class Hydrogen;
class Oxygen;

struct HBondCriterion {
    bool detect;   // hydrogen bonds are detected at all
    float qqBoost; // factor of the charge product
    // From the optimal distance b and the spread c: (b + c)^2, (b - c)^2, b, c, c^2,
    // 1 / c^2, b + c, b - c.
    float dc[8];
    float angH[2]; // cosine of the angle limit at the hydrogen, 1 / (1 - cosine)
    float angO[2]; // the same at the oxygen
};

// The criterion in force: by default boost 20, distance 2.3 +- 0.8, limits 30 degrees.
HBondCriterion const& CurrentHBondCriterion();

// Replaces the criterion (angles in degrees) and returns the boost in force. A boost
// not above 0 only switches detection off, keeping the other values.
double SetupHBondCriterion(double qq_Boost, double OptDistance, double OptDistVar,
                           double Max_H_angle, double Max_O_angle);

// The energy of the pair whether or not detection is on.
double GetHBondEnergy(Oxygen const* oxygen, Hydrogen const* hydrogen);

}  // namespace Chemistry
