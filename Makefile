# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
# Hardening: `make test-sanitize` runs the suite under ASan and UBSan; `make test-tsan` runs the
# movie tests (renderers on threads of their own, the frame pipeline) under ThreadSanitizer; `make fuzz` builds the
# fuzz programs with clang and runs each for FUZZ_SECONDS (FUZZ_PARALLEL at once).
# `make install PREFIX=...` and `make package` (a Debian package) put the programs, their
# resources, desktop entry, show file type and icons in the standard places.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= FramePipeline|MovieRenderers|MoviePass|VideoEncoder|Render\.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: deps configure build run test test-sanitize test-tsan test-farm fuzz bench install package clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Leaks are errors too; sanitizer.supp names the few that belong to system libraries.
# intercept_tls_get_addr=0: the leak checker of g++ 12 (and clang up to 16) takes a block of
# thread-local storage that happens to sit at a certain offset in its page for one with a header
# old glibc wrote, reads a bogus range from before it and crashes at exit ("Tracer caught signal
# 11") after the test passed. Mesa's thread-local storage makes that happen now and then.
test-sanitize:
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizer.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(MAKE) test BUILD=$(SANITIZE_BUILD) CMAKE_FLAGS="-DPV_SANITIZE=ON $(CMAKE_FLAGS)"

# Mesa's own threads are not instrumented; tsan.supp names what is reported inside it.
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DPV_TSAN=ON $(CMAKE_FLAGS) > $(TSAN_BUILD).configure.log 2>&1 || (cat $(TSAN_BUILD).configure.log; exit 1)
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_workers test_movie test_moviejob test_batch plotvane-cli
	@cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DPV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  $(CMAKE_FLAGS) > $(FUZZ_BUILD).configure.log 2>&1 || (cat $(FUZZ_BUILD).configure.log; exit 1)
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A one-node Slurm cluster started in a scratch folder (scripts/farm-cluster): a movie in 4
# segments through sbatch --array joined and compared with the one-piece render, and 20
# collected shows as an array of whole movies. Stopped at the end.
test-farm: build
	@bash scripts/install-deps farm
	@bash scripts/test-farm $(BUILD)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bash scripts/bench $(BUILD)

# `make install PREFIX=~/.local` (default /usr/local; DESTDIR stages it elsewhere).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, written to $(BUILD)/plotvane_<version>_<arch>.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD).configure.log $(SANITIZE_BUILD) $(SANITIZE_BUILD).configure.log \
	  $(TSAN_BUILD) $(TSAN_BUILD).configure.log \
	  $(FUZZ_BUILD) $(FUZZ_BUILD).configure.log
