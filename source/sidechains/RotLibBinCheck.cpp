#include "RotLibBinCheck.h"

#include <cmath>
#include <sstream>

namespace {

// The widest angle and spread a record may give, in tenths of a degree.
constexpr int kMostTenths = 1800;

}  // namespace

namespace RotLibCheck {

std::string RecordFault(RotamerInfo const& record, int chis) {
    std::ostringstream text;
    if (!(std::isfinite(record.probability) && record.probability >= 0.0f && record.probability <= 1.0f)) {
        text << "probability " << record.probability;
        return text.str();
    }
    for (int j = 0; j < chis; ++j) {
        if (record.chi[j] < -kMostTenths || record.chi[j] > kMostTenths) {
            text << "chi" << j + 1 << " " << record.chi[j] * 0.1 << " degrees";
            return text.str();
        }
        if (record.sigma[j] < 0 || record.sigma[j] > kMostTenths) {
            text << "sigma of chi" << j + 1 << " " << record.sigma[j] * 0.1 << " degrees";
            return text.str();
        }
    }
    return {};
}

std::string SumFault(RotamerInfo const* bin, int count) {
    double sum = 0.0;
    for (int k = 0; k < count; ++k) sum += bin[k].probability;
    std::ostringstream text;
    if (!(std::fabs(sum - 1.0) < 1e-5)) {
        text << "sum to " << sum << ", not 1";
        return text.str();
    }
    // A rotamer the library gives is one that occurs: probability 0 gives it no weight
    // and no -log(probability) for its energy.
    for (int k = 0; k < count; ++k)
        if (!(bin[k].probability > 0.0f)) return "include 0, where every rotamer has a probability above 0";
    return {};
}

}  // namespace RotLibCheck
