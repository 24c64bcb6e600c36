#include "RotLibBinCheck.h"

#include "TextStream.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <vector>

namespace {

// The widest angle and spread a record may give, in tenths of a degree.
constexpr int kMostTenths = 1800;

// A rotamer's numbers as the text library writes them.
std::string Numbers(RotamerInfo const& record) {
    orv::TextStream text;
    text << int{static_cast<std::int8_t>(record.r1)} << " " << int{static_cast<std::int8_t>(record.r2)} << " "
         << int{static_cast<std::int8_t>(record.r3)} << " " << int{static_cast<std::int8_t>(record.r4)};
    return text.str();
}

}  // namespace

namespace RotLibCheck {

std::string RecordFault(RotamerInfo const& record, int chis) {
    orv::TextStream text;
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
    orv::TextStream text;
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

std::string LibraryFault(RotamerLibrary const& library) {
    // ALA and GLY, the last two codes, have no side-chain angles and no bins.
    for (int code = 0; code < Chemistry::ResidueType::ALA; ++code) {
        Chemistry::ResidueType const type(code, 0);
        int const n = library.NumberOfRotamers(type);
        orv::TextStream text;
        if (n == 0) {
            text << "holds no rotamers of " << type.Name() << ", which every " << type.Name() << " residue needs";
            return text.str();
        }
        if (n > kMostRotamersPerBin) {
            text << "gives " << n << " rotamers of " << type.Name() << " in a bin, more than the "
                 << kMostRotamersPerBin << " a residue takes";
            return text.str();
        }
        // The rotamers of the first bin, by their numbers: every other bin lists them too.
        std::vector<RotamerInfo> first;
        std::vector<RotamerInfo> bin;
        // In the order of the text library: phi from -180 to 170, psi within it.
        for (int phi = -180; phi < 180; phi += 10) {
            for (int psi = -180; psi < 180; psi += 10) {
                std::int16_t count = 0;
                RotamerInfo const* const records = library.GetRotamers(type, phi, psi, &count, -1.0);
                auto const place = [&] {
                    return std::string(type.Name()) + " at phi " + std::to_string(phi) + ", psi " +
                           std::to_string(psi);
                };
                // A bin that no line gave holds records of probability 0.
                bool const given = records != nullptr && std::any_of(records, records + count, [](auto const& r) {
                                       return r.probability != 0.0f;
                                   });
                if (!given) return "has no rotamers of " + place() + " (the bin is missing)";
                bin.assign(records, records + count);
                std::sort(bin.begin(), bin.end(), RotamerInfo::IndexLess);
                for (std::size_t k = 1; k < bin.size(); ++k)
                    if (bin[k].Id() == bin[k - 1].Id())
                        return "lists the rotamer numbered " + Numbers(bin[k]) + " twice among those of " + place();
                if (first.empty()) {
                    first = bin;
                    continue;
                }
                std::vector<RotamerInfo> extra;
                std::vector<RotamerInfo> lacking;
                std::set_difference(bin.begin(), bin.end(), first.begin(), first.end(), std::back_inserter(extra),
                                    RotamerInfo::IndexLess);
                std::set_difference(first.begin(), first.end(), bin.begin(), bin.end(), std::back_inserter(lacking),
                                    RotamerInfo::IndexLess);
                if (!extra.empty() || !lacking.empty()) {
                    std::string const there = std::string(type.Name()) + " at phi -180, psi -180";
                    RotamerInfo const& odd = extra.empty() ? lacking.front() : extra.front();
                    return "lists other rotamers for " + place() + " than for " + there + ": the rotamer numbered " +
                           Numbers(odd) + " only for " + (extra.empty() ? there : place()) +
                           " (each bin of a type lists the same rotamers, between which rotamers are interpolated)";
                }
            }
        }
    }
    return {};
}

}  // namespace RotLibCheck
