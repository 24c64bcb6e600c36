/*
 * Anneals one domain's unfixed residues, carrying the model between iterations in two files, the
 * accepted one and the working one. refine_unfixed fixes the iteration count and the draw spreads
 * once; each iteration then draws samples, tries them residue by residue, saves and scores the
 * working file, and lets anneal_step decide which file overwrites the other. The iteration count
 * is also the starting temperature, and the loop ends when either runs out.
 */
#include "Annealing.h"

#include "FileSystem.h"
#include "ModelEnergy.h"
#include "RSampling.h"
#include "SampledPoints.h"
#include "ScratchFiles.h"

#include <cmath>
#include <iostream>

namespace qova {

namespace {

const std::string kRule(30, '*');

}  // namespace

// With num_iterations 0, unfixed must be at least 1, as it is the divisor: 5 residues give 200,
// cut to 100; 30 give 33; 60 give 16, raised to 20.
int annealing_iterations(int num_iterations, int unfixed)
{
    if (num_iterations != 0)
        return num_iterations * unfixed;
    int n = 1000 / unfixed;
    if (n > 100)
        n = 100;
    if (n < 20)
        n = 20;
    return n;
}

AnnealingStep anneal_step(float old_energy, float new_energy, int temperature, int iterations, int iteration)
{
    AnnealingStep step;
    if (new_energy < old_energy) {
        step.accepted = step.lower = true;
        step.temperature = temperature - 1;
        return step;
    }
    // The 0.5 limit accepts a rise below about 0.69 times the temperature: at 50, a rise of 30
    // gives 0.55 and passes, one of 40 gives 0.45 and fails.
    step.t = std::exp((old_energy - new_energy) / static_cast<float>(temperature));
    step.accepted = step.t > 0.5f;
    if (new_energy == old_energy) {
        step.temperature = temperature - 1;
        return step;
    }
    const float rise = new_energy - old_energy;
    const double d = rise * 0.2;
    // The integer quotient is 0 from two iterations on, so the factor is 1 and the drop is a fifth
    // of the rise: 30 at temperature 50 leaves 44. With one iteration the base is 2.
    const double f = std::pow(static_cast<double>(1 / iterations + 1), iteration);
    const float delta = static_cast<float>(d * f);
    // The cast drops the fraction, so 10 less 1.5 becomes 8; a large rise can give a value below
    // 1, which ends the loop in refine_unfixed.
    step.temperature = delta <= 1.0f ? temperature - 1 : static_cast<int>(static_cast<float>(temperature) - delta);
    return step;
}

DrawSpread draw_spread(const std::vector<point1>& row, const std::string& variance)
{
    // The consensus is the row's last entry, after the templates, so the row must not be empty.
    const point1& centre = row.back();
    DrawSpread spread{centre.x, centre.y, centre.z};
    const std::size_t templates = row.size() - 1;
    if (variance == "d") {
        float v = 0;
        for (std::size_t t = 0; t < templates; ++t)
            if (row[t].status == 1.0f && row[t].distance > v)
                v = row[t].distance;
        spread.vx = spread.vy = spread.vz = v;
        return spread;
    }
    float mx = 0, my = 0, mz = 0, count = 0;
    for (std::size_t t = 0; t < templates; ++t)
        if (row[t].status == 1.0f) {
            mx += row[t].x;
            my += row[t].y;
            mz += row[t].z;
            count += 1;
        }
    // Without a present template the variances stay 0 and the divisions below are skipped.
    if (count == 0)
        return spread;
    mx /= count;
    my /= count;
    mz /= count;
    for (std::size_t t = 0; t < templates; ++t)
        if (row[t].status == 1.0f) {
            spread.vx += (row[t].x - mx) * (row[t].x - mx);
            spread.vy += (row[t].y - my) * (row[t].y - my);
            spread.vz += (row[t].z - mz) * (row[t].z - mz);
        }
    spread.vx /= count;
    spread.vy /= count;
    spread.vz /= count;
    return spread;
}

void refine_unfixed(const DomainJob& job, const ConsensusTable& table, const std::vector<std::size_t>& unfixed)
{
    const int n = annealing_iterations(job.iterations, static_cast<int>(unfixed.size()));
    int temperature = n;
    std::cout << "the number of iterations: " << n << '\n';
    const std::string accepted = job.model("_complete_unfixed1.pdb"), working = job.model("_complete_unfixed3.pdb");
    float old_energy = model_energy(job.app_dir, job.folder, job.targetID, "_complete_unfixed1.pdb");
    std::cout << "global_quality_old: " << old_energy << '\n';
    copy_file(accepted, job.model("_model_0.pdb"));

    // The draws of a residue depend only on the consensus table, which the annealing
    // leaves as it is, so one R run draws the samples of all unfixed residues of an iteration.
    std::vector<SampleRequest> requests;
    for (const std::size_t p : unfixed) {
        const DrawSpread spread = draw_spread(table.rows[p], job.variance);
        requests.push_back({{spread.x, spread.y, spread.z}, spread.vx, spread.vy, spread.vz, 100});
    }
    const std::string samples = job.model("_samples.txt");
    for (int i = 1; i <= n && temperature >= 1; ++i) {
        const auto drawn = draw_sample_batch(requests, job.R_dir, job.model("_MASS.R"));
        // The residues are tried one after the other on the working model held in memory,
        // which is written once they all are, as trying each on the file would leave it.
        SampleTrials trials(working);
        for (std::size_t u = 0; u < unfixed.size(); ++u) {
            const ScratchFiles scratch({samples});
            write_lines(samples, drawn[u]);
            const int checked = trials.check(samples, job.s + static_cast<int>(unfixed[u]) + 1);
            std::cout << (checked != 0 ? "checking sampleds is done\n" : "checking sampleds failed!\n");
        }
        // Must come before the scoring, which is given a file name and not the model in memory.
        trials.save();
        const float new_energy = model_energy(job.app_dir, job.folder, job.targetID, "_complete_unfixed3.pdb");
        copy_file(working, job.model("_model_" + std::to_string(i) + ".pdb"));

        const AnnealingStep step = anneal_step(old_energy, new_energy, temperature, n, i);
        std::cout << kRule << '\n'
                  << "loop:" << i << (step.accepted ? "  accept" : "  reject") << '\n'
                  << "old energy:" << old_energy << "  new energy:" << new_energy << '\n';
        if (!step.lower)
            std::cout << "yes: t_f: " << step.t << '\n';
        std::cout << "old temprature: " << temperature << '\n' << "new temprature: " << step.temperature << '\n';
        temperature = step.temperature;
        if (step.accepted) {
            old_energy = new_energy;
            copy_file(working, accepted);
        } else {
            // Undoes the rejected trials, so that the next iteration starts from the accepted
            // model.
            copy_file(accepted, working);
        }
    }
}

}  // namespace qova
