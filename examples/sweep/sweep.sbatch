#!/bin/bash
# A parameter study on a Slurm cluster: one array task per deck of sweep/,
# each running one job of the program on one CPU. The decks come from
# kolvex5i-sweep (make-decks beside this script); the report is a job of its own, started
# when every task has ended well.
#
# From the directory that holds sweep/ (a file system the nodes share), with
# kolvex5i64 and kolvex5i-report on PATH:
#
#   kolvex5i-sweep plume.INP sweep V="$(LC_ALL=C seq -s ' ' 0.02 0.02 0.4)" \
#     ALPHAL="$(seq -s ' ' 1 10)" ALPHATH=ALPHAL/10 ALPHATV=ALPHAL/100 > jobs
#   array=$(sbatch --parsable --array=0-199 examples/sweep/sweep.sbatch)
#   sbatch --dependency=afterok:$array --output=study.log \
#     --wrap 'kolvex5i-report --csv=points --with-deck $(cat jobs) > study.csv'
#
# --array runs from 0 to the number of decks less one (200 decks: 0-199);
# append %N (0-199%50) to run at most N at a time. A task's standard output
# (the program's progress) goes to sweep/slurm-ARRAYID_TASK.out. The
# program's exit status is the task's: 1 for a deck the program refuses or a
# result that is not a number, so afterok holds the report back then;
# `sacct -j $array` shows which task it was.
#SBATCH --job-name=kolvex-sweep
#SBATCH --cpus-per-task=1
#SBATCH --time=00:30:00
#SBATCH --output=sweep/slurm-%A_%a.out
set -euo pipefail
decks=(sweep/*.INP)  # sorted by the shell: the same list in every task
task=${SLURM_ARRAY_TASK_ID:?"submit with --array=0-$((${#decks[@]} - 1))"}
if [ "$task" -ge "${#decks[@]}" ]; then
  echo "task $task: there are only ${#decks[@]} decks in sweep/" >&2
  exit 1
fi
deck=${decks[$task]}
exec kolvex5i64 --threads "${SLURM_CPUS_PER_TASK:-1}" "${deck%.INP}"
