# The two commands a new user needs: `make demo` and `make test`.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKEGEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build test demo docs bench fuzz fuzz-build fuzz-smoke test-sanitize install clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEGEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash examples/demo/run-demo.sh $(BUILD)

# The layout pictures and page templates of docs/screens.md (EGA; of the masked
# kinds the TILE16M mask page), drawn again into docs/.
TEMPLATES := TILE8 ALT8 TILE16 ALT16 TILE32 ALT32 FONT
docs: build
	$(BUILD)/tools/layoutdoc docs
	@mkdir -p $(BUILD)/templates
	@for k in $(TEMPLATES) TILE16M; do \
	  $(BUILD)/tilmak-template $$k -E --png $(BUILD)/templates/$$k >/dev/null || exit 1; \
	done
	@for k in $(TEMPLATES); do \
	  mv $(BUILD)/templates/$${k}E.PNG docs/template-$$(echo $$k | tr A-Z a-z).png; \
	done
	@mv $(BUILD)/templates/TILE16MME.PNG docs/template-tile16m-mask.png

bench: deps
	cmake -S . -B $(BUILD)-bench $(CMAKEGEN) -DCMAKE_BUILD_TYPE=Release -DTILMAK_BENCH=ON -DTILMAK_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@# Medians of several repetitions: single runs swing on a shared machine.
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_repetitions=$${BENCH_REPEAT:-7} \
	  --benchmark_report_aggregates_only=true; done; true
	@python3 bench/e2e.py $(BUILD)-bench

fuzz-build: deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz $(CMAKEGEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILMAK_FUZZ=ON -DTILMAK_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)

# The long run, for looking for faults.
fuzz: fuzz-build
	@bash fuzz/run-fuzz.sh $(BUILD)-fuzz $${FUZZ_SECONDS:-60}

# A short run of every target from its seeds, so CI sees a target that no
# longer builds or a fault its seeds lead to.
fuzz-smoke: fuzz-build
	@bash fuzz/run-fuzz.sh $(BUILD)-fuzz $${FUZZ_SMOKE_SECONDS:-20}

test-sanitize: deps
	cmake -S . -B $(BUILD)-san $(CMAKEGEN) -DCMAKE_BUILD_TYPE=Debug -DTILMAK_SANITIZE=ON
	cmake --build $(BUILD)-san -j $(JOBS)
	cd $(BUILD)-san && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-san
