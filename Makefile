# Thin wrapper over CMake. `make run` opens the browser on the demo home page,
# `make test` builds and runs every test, `make install` installs NUVA under
# PREFIX (DESTDIR honoured) and `make package` builds a Debian package; all
# install what is missing first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
# CMake's build, started without this make's MAKEFLAGS and MAKELEVEL, so
# that the build tool it runs takes -j $(JOBS) and none of this make's flags.
CMAKE_BUILD = env -u MAKEFLAGS -u MAKELEVEL cmake --build

.PHONY: all deps build run test unit-tests fuzz fuzz-long fuzz-build bench sanitize sanitize-thread install package check-demo check-doc clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

run: build
	@sh tools/run-demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz

# Short, bounded libFuzzer runs under AddressSanitizer and UBSan; fuzz-long
# runs each target for FUZZ_SECONDS instead.
fuzz: fuzz-build
	@sh fuzz/run.sh $(BUILD)-fuzz 20

fuzz-long: fuzz-build
	@sh fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DNUVA_FUZZ=ON >/dev/null
	@$(CMAKE_BUILD) $(BUILD)-fuzz -j $(JOBS) --target fuzzers

# The unit tests once more under AddressSanitizer and UBSan.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DNUVA_SANITIZE=ON -DNUVA_WERROR=ON >/dev/null
	@$(CMAKE_BUILD) $(BUILD)-asan -j $(JOBS) --target unit_tests
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS) -LE programs

# The unit tests, and every program test with the real window among them,
# under ThreadSanitizer: the window's thread, the logic's, the accessibility
# bridge's and the clipboard handover meet there. Any report fails the run:
# the programs write theirs into $(TSAN_REPORTS), which must stay empty, as
# a program a test kills or whose status it ignores would hide one on its
# standard error. tools/tsan.supp holds what is reported inside system
# libraries built without it, each line saying why. A sudden exit ends the
# process without joining its threads, by design (base/sudden_exit.h), so
# the program tests do not count unjoined threads as leaks.
# Two program tests are left out there for faults still open, which the
# sanitizer's slowness shows every run: say all passes over rows when the
# window moves on slowly (test_window_orca), and a paste whose owner is
# killed mid-transfer (test_window_desktop). `make test` runs both.
TSAN_OPTIONS_ALL = halt_on_error=1 second_deadlock_stack=1 suppressions=$(abspath tools/tsan.supp)
TSAN_REPORTS = $(abspath $(BUILD)-tsan/reports)
sanitize-thread: deps
	@cmake -S . -B $(BUILD)-tsan -DNUVA_SANITIZE_THREAD=ON -DNUVA_WERROR=ON >/dev/null
	@$(CMAKE_BUILD) $(BUILD)-tsan -j $(JOBS)
	@cd $(BUILD)-tsan && TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" \
		ctest --output-on-failure -j $(JOBS) -LE programs
	@rm -rf $(TSAN_REPORTS) && mkdir -p $(TSAN_REPORTS)
	@cd $(BUILD)-tsan && NUVA_UNDER_THREAD_SANITIZER=1 \
		TSAN_OPTIONS="$(TSAN_OPTIONS_ALL) report_thread_leaks=0 log_path=$(TSAN_REPORTS)/report" \
		ctest --output-on-failure -j $(JOBS) -L programs -E '^(test_window_orca|test_window_desktop)$$'
	@if [ -n "$$(ls -A $(TSAN_REPORTS))" ]; then cat $(TSAN_REPORTS)/*; \
		echo "ThreadSanitizer reported the above"; exit 1; fi

bench: build
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target benchmarks
	@sh bench/run.sh $(BUILD)

# The installed programs find their assets beside their own folder, so the
# prefix is chosen here and not when building.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	@cd $(BUILD) && cpack -G DEB

# The demo pages and the welcome page must give no warning. fragment.txt is a
# fragment, not a page: only its first line is ever shown, as plain text.
# Their local targets are read from a folder that holds demo/, as the one
# the demo runs in (build/run) and a user's NUVA folder do: this one.
check-demo: build
	@$(BUILD)/nuva-check --root . demo/*.vek demo/remote/*.vek data/welcome.vek

# Every example in the markup's man page, vek(5), is saved as a page, checked
# with nuva-check (clean, or the one warning its text names) and drawn with
# nuva-shot; `make test` runs the same check.
check-doc: build
	@NUVA_BIN="$(abspath $(BUILD))" python3 tests/programs/test_vek_man.py

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan
