# Sourced by the bench scripts that time whole commands beside each other: each command
# runs alternately with the other, so that a change in the machine's load meets both alike.
# The timer is a python3 (bq_python names another, e.g. one with the packages a script needs).

# Runs the shell command and appends "wall cpu" in milliseconds to the file: wall time, and
# the processor time (user + system) of every process it started, from getrusage.
bq_timed() {
  local file=$1 command=$2
  "${bq_python:-python3}" - "$command" >>"$file" <<'PY'
import resource, subprocess, sys, time
def cpu():
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    return use.ru_utime + use.ru_stime
before, start = cpu(), time.perf_counter()
subprocess.run(["bash", "-c", sys.argv[1]], check=True)
wall = time.perf_counter() - start
print(f"{wall * 1000:.1f} {(cpu() - before) * 1000:.1f}")
PY
}

# The median of the numbers on standard input, one a line.
bq_median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Times two shell commands alternately, runs times each: bq_time_pair RUNS FILE1 COMMAND1
# FILE2 COMMAND2 (the files are emptied first, then hold a line per run).
bq_time_pair() {
  local runs=$1 first=$2 first_command=$3 second=$4 second_command=$5 i
  : >"$first"
  : >"$second"
  for ((i = 0; i < runs; i++)); do
    bq_timed "$first" "$first_command"
    bq_timed "$second" "$second_command"
  done
}

# Prints "wall cpu": the medians of a file that bq_timed wrote.
bq_medians() {
  echo "$(cut -d' ' -f1 "$1" | bq_median) $(cut -d' ' -f2 "$1" | bq_median)"
}
