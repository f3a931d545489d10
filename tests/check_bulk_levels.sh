#!/usr/bin/env bash
# The builds of the generated loops' bulk step, one object per module and
# CPU level, and those of the encodings' halves (modules/half_step.cpp, one
# object per encoding, direction and level) must stay apart: the kernels' templates and inline functions of
# one level's object are defined in that level's namespace only (else the
# linker could keep another level's copy for every caller), no object runs
# code when the module is loaded (it would run on any CPU), a half's kernels
# are in a namespace of that object alone (the halves of a module share the
# names of their inline functions), and each holds
# instructions of its own level: none with a VEX or EVEX prefix at the SSE2
# baseline, some above it, 256-bit registers only at x86-64-v3 and above,
# 512-bit ones only at AVX-512.
#
# usage: check_bulk_levels.sh NM OBJDUMP MODULES_BUILD_DIR LEVEL...
# (GNU or LLVM nm and objdump; the levels in the order of ICV_CPU_LEVELS)
set -euo pipefail
nm=$1 objdump=$2 dir=$3
shift 3
fail() { echo "$*"; exit 1; }

number=0
checked=0
for level in "$@"; do
  objects=$(find "$dir" -path "*/icv_loop_*_${level}.dir/*pair_bulk.cpp.o" | sort)
  [ -n "$objects" ] || fail "no bulk step built for $level under $dir"
  halves=$(find "$dir" -path "*/icv_half_*_${number}.dir/*half_step.cpp.o" | sort)
  [ -n "$halves" ] || fail "no half built for $level under $dir"
  objects="$objects $halves"
  vex_seen=0
  for o in $objects; do
    # Code defined outside the level's namespace, but for its entry point.
    name=$(basename "$(dirname "$o")" .dir) # a half's object: its function's name
    if [[ $o == *half_step.cpp.o ]]; then
      inside=" ${name}_kernels::" entry=" ${name}("
    else
      inside=" icv_bulk_level_${number}::" entry=" icv_pair_bulk_${number}("
    fi
    stray=$("$nm" -C --defined-only "$o" | awk '$2 ~ /^[TWi]$/' | grep -vF "$inside" |
      grep -vF "$entry" || true)
    [ -z "$stray" ] || fail "$o: code outside its level's namespace: $stray"
    # (A sanitizer's own constructor, which registers the object's globals,
    # is allowed: sanitized builds are for the machine they are built on.)
    symbols=$("$nm" "$o")
    ! grep -q "_GLOBAL__sub_I" <<<"$symbols" || fail "$o: runs code when loaded"
    code=$("$objdump" -d --no-show-raw-insn "$o")
    vex=$(grep -cE $'\tv[a-z0-9]+[ \t]' <<<"$code" || true)
    ymm=$(grep -c '%ymm' <<<"$code" || true)
    zmm=$(grep -c '%zmm' <<<"$code" || true)
    case $number in
      0) [ "$vex" = 0 ] || fail "$o: $vex VEX/EVEX instructions at the baseline" ;;
      1) [ "$zmm" = 0 ] || fail "$o: 512-bit registers at x86-64-v3" ;;
    esac
    [ "$vex" -gt 0 ] && vex_seen=1
    checked=$((checked + 1))
  done
  if [ "$number" -gt 0 ] && [ "$vex_seen" = 0 ]; then
    fail "no object at $level holds an instruction of its level"
  fi
  number=$((number + 1))
done
echo "$checked bulk step and half objects checked"
