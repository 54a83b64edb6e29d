# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
GENERATOR ?= Ninja
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench fuzz sanitize clean

deps:
	./scripts/deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G $(GENERATOR); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./scripts/bench.sh $(BUILD)

fuzz: deps
	./scripts/fuzz.sh 60

# The whole suite under AddressSanitizer+UBSan, the threaded tests under ThreadSanitizer (build-asan, build-tsan).
sanitize: deps
	./scripts/sanitize.sh

clean:
	rm -rf $(BUILD)
