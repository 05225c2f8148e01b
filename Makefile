# The front door: `make run` and `make test` install what is missing,
# configure, build, and then start the program or run every test.

BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench-rel
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -G Ninja

.PHONY: all deps test-deps build run test test-build bench install package screens fuzz format clean

all: build

# Running needs only the build packages; the tests need theirs as well.
deps:
	@sh tools/install-deps.sh build

test-deps:
	@sh tools/install-deps.sh test

$(BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOV5_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ov5setup $(ARGS)

$(TEST_BUILD)/build.ninja: Makefile | test-deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOV5_SANITIZE=ON -DOV5_WERROR=ON \
	  -DOV5_RELEASE_TREE=$(abspath $(BUILD))

test-build: test-deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build test-build
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# The benchmark drives the programs through the end-to-end tests'
# pseudo-terminal, so it has a release tree of its own with the tests in;
# its peers, valgrind and perf are installed only for it.
bench:
	@sh tools/install-deps.sh test whiptail dialog valgrind linux-perf
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOV5_TESTS=ON \
	  -DOV5_SANITIZE=OFF
	cmake --build $(BENCH_BUILD) --target bench -j $(JOBS)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of both programs, from the release tree; dpkg-shlibdeps
# (dpkg-dev) works out its library dependencies, and lintian, which the
# tests then run on the package, checks it.
package: build
	@sh tools/install-deps.sh build dpkg-dev lintian
	cd $(BUILD) && cpack -G DEB

# The pictures of the six screens in docs/, made again after a screen changes.
screens: build
	cmake --build $(BUILD) --target render-screens -j $(JOBS)
	./$(BUILD)/tools/render-screens docs

# The fuzz targets for ten minutes each, beyond the short run of `make test`.
fuzz: test-build
	cmake --build $(TEST_BUILD) --target fuzz-long

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
