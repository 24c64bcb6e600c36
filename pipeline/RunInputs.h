// The user's files a qova run reads (the alignment and each template's structure
// file) and the check that the run writes over none of them: when the output folder
// is also the input folder, or lies around it, a file the run writes may be one of
// its inputs under the same name or through a link.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qova {

// The alignment input_dir + aln_file and the structure file input_dir + (first five
// characters of the identifier) + ".atm" of every template record it names; only the
// alignment when it cannot be read (the template stage reports that).
std::vector<std::string> run_inputs(const std::string& input_dir, const std::string& aln_file,
                                    const std::string& targetID);

// Nothing when the run can go ahead; otherwise the message that refuses it, naming
// the input. An input is refused when it is one of the files the run writes directly
// in the output folder (the same file: same device and inode), or when it lies in
// one of the folders the run fills there (its template folders and numbered domain folders).
std::optional<std::string> input_written_by_run(const std::vector<std::string>& inputs,
                                                const std::string& output_dir, const std::string& targetID);

// Nothing when the folder at `path` (without the final "/"), where the run makes one
// of its folders, is missing or a folder with nothing in it but plain files of one name
// and folders; otherwise the message that refuses the run, naming the entry (a link, a
// FIFO or device, a file with a second name, or a file or link in the folder's place).
std::optional<std::string> foreign_entry_in_folder(const std::string& path);

// Nothing when every place the run writes in the output folder is its own; otherwise
// the message that refuses the run, naming the entry. Writing opens the file at a
// name, so a symbolic link there, or a second name (hard link) of a file, would let
// the run change a file outside the output folder; and a FIFO, device or folder
// where a file goes, or a link or file where a folder goes, cannot be written as the
// run writes. The run's folders are checked with everything in them: those named after
// the target and the first domain folder, which every run makes.
std::optional<std::string> foreign_entry_in_output(const std::string& output_dir, const std::string& targetID);

}  // namespace qova
