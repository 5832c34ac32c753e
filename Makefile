# The few commands a person types. Everything else is CMake and ctest.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(SAN),1)
BUILD ?= build-san
CMAKE_FLAGS += -DOV_SAN=ON
else
BUILD ?= build
endif
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DOV_WERROR=ON
endif

.PHONY: all run test bootstrap build bench clean

all: build

bootstrap:
	@tools/bootstrap

$(BUILD)/CMakeCache.txt:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: bootstrap $(BUILD)/CMakeCache.txt
	@cmake $(CMAKE_FLAGS) $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/kelvantir $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: bootstrap
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release -j $(JOBS) --target kelvantir
	@python3 bench/run.py --binary build-release/kelvantir $(BENCH_ARGS)

clean:
	rm -rf build build-san build-release
