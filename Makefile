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

# The Cortex-M33 image for QEMU's mps2-an505 board, its size report, and the Python suite on it.
ARM_BUILD ?= build-arm
.PHONY: firmware test-firmware
firmware:
	@cmake -S platform/mps2 -B $(ARM_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/arm-none-eabi.cmake $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ARM_BUILD) -j $(JOBS)
	@python3 tools/firmware_size.py --elf $(ARM_BUILD)/kelvantir.elf

test-firmware: firmware
	@python3 tools/firmware_test.py --elf $(ARM_BUILD)/kelvantir.elf
