// Renders arbitrary bytes as a page, at the top and at a scroll position
// taken from the first byte, and checks what must hold for any page: nothing
// is drawn below the page window or left of it, and every registered link,
// form and field lies on a window row. Includes are fetched by a stand-in
// that leaves the empty file an unreachable location leaves, so no program
// is ever started.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/geometry.h"
#include "document/page_state.h"
#include "document/renderer.h"
#include "fuzz/fuzz_arguments.h"
#include "gfx/surface.h"
#include "gfx/surface_internal.h"
#include "net/transfer.h"
#include "platform/headless.h"

namespace {

const int32_t kUntouched = 9;

void check(bool ok) {
    if (!ok) abort();
}

void unreachable(const std::string& outputName, const std::string&) {
    FILE* f = fopen(outputName.c_str(), "wb");
    if (f) fclose(f);
}

// One working directory for the whole process, with the page file in it.
void enterWorkingDirectory() {
    static bool ready = false;
    if (ready) return;
    char inMemory[] = "/dev/shm/nuva-render-XXXXXX", onDisk[] = "/tmp/nuva-render-XXXXXX";
    const char* dir = mkdtemp(inMemory);
    if (!dir) dir = mkdtemp(onDisk);
    check(dir != nullptr);
    static std::string made = dir;
    check(chdir(dir) == 0);
    mkdir("SYS", 0755);
    setTransferFunction(unreachable);
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    useHeadless();
    openSurface(kWindowSize.width, kWindowSize.height);
    ready = true;
}

void writePage(const uint8_t* data, size_t size) {
    FILE* f = fopen("page.vek", "wb");
    check(f != nullptr);
    check(fwrite(data, 1, size, f) == size);
    fclose(f);
}

bool onWindowRow(int32_t row) { return row >= 0 && row < kWindowRows; }

// Straight from the surface's memory: a locked read per pixel would cost
// more than the pass itself. Not instrumented for coverage: the checks'
// own comparisons tell the fuzzer nothing and would cost most of a run.
__attribute__((no_sanitize("coverage"))) void checkUntouched() {
    SurfaceBuffer& s = surfaceBuffer();
    std::lock_guard<std::mutex> guard(s.lock);
    const size_t width = size_t(kWindowSize.width);
    for (int y = 0; y < kWindowSize.height; ++y) check(s.pixels[size_t(y) * width] == kUntouched);
    for (size_t i = size_t(kWindowBottom + 1) * width; i < s.pixels.size(); ++i)
        check(s.pixels[i] == kUntouched);
}

__attribute__((no_sanitize("coverage"))) void checkPass() {
    check(page.atEnd == 0 || page.atEnd == 1);
    checkUntouched();
    for (int i = 1; i <= kLinkCount; ++i) {
        const LinkEntry& l = page.links[i];
        if (l.kind == LinkKind::None) continue;
        check(l.kind == LinkKind::Download || l.kind == LinkKind::Navigate);
        check(onWindowRow(l.row) && l.x >= 0 && l.x <= kLineLimit && l.length >= 0);
    }
    for (int f = 1; f <= kFormCount; ++f) {
        const FormEntry& form = page.forms[f];
        check(onWindowRow(form.row) && form.x >= 0 && form.x <= kLineLimit);
        for (int k = 1; k <= kFieldsPerForm; ++k) {
            const FieldEntry& e = page.fields[f][k];
            check(onWindowRow(e.row) && e.x >= 0 && e.x <= kLineLimit);
        }
    }
}

void renderAt(int32_t scrollRow) {
    fillRectangle(0, 0, kWindowSize.width - 1, kWindowSize.height - 1, kUntouched);
    page.scrollRow = scrollRow;
    renderPage();
    checkPass();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return makeFuzzArgumentsAbsolute(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterWorkingDirectory();
    writePage(data, size);
    clearPageState();
    resetForNavigation();
    page.location = "page.vek";
    page.fields[1][1].value = "typed earlier";
    renderAt(0);
    renderAt(size > 0 ? 16 * (data[0] % 16) : 16);
    return 0;
}
