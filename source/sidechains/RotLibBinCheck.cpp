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
    if (std::fabs(sum - 1.0) < 1e-5) return {};
    std::ostringstream text;
    text << "sum to " << sum << ", not 1";
    return text.str();
}

}  // namespace RotLibCheck
