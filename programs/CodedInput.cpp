#include "CodedInput.h"

#include "FileSource.h"
#include "Messages.h"

namespace quorle::cli {

// A directory opens as a stream and then fails every read, so the first read
// belongs to opening: an input that cannot give it is not a readable file.
std::unique_ptr<BitInputFile> openCodedInput(const std::string& path) {
    std::unique_ptr<FileSource> source = FileSource::open(path);
    if (source) {
        try {
            return std::make_unique<BitInputFile>(std::move(source));
        } catch (const ReadError&) {
        }
    }
    reportOpenInputError(path);
    return nullptr;
}

}  // namespace quorle::cli
