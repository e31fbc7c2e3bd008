#!/usr/bin/env bash
# One segment of a movie, as one task of a Slurm job array: task K of N renders the K-th of N
# equal parts of the movie's frames (holds and the reversed pass included). submit-movie
# submits it with the join that waits for it.
#
#   sbatch --array=1-4 segments.sbatch SHOW.pvn OUT.mov [render options...]
#
# Resources: --cpus-per-task is the renderers a task runs (--jobs); the memory a task needs at
# each size is in the README ("Many machines"). 4 CPUs and 1.5 GB suit 1920x1080.
#SBATCH --job-name=plotvane-segment
#SBATCH --cpus-per-task=4
#SBATCH --mem=1536M
#SBATCH --output=plotvane-segment-%A_%a.log
set -euo pipefail
show=$1
out=$2
shift 2
: "${SLURM_ARRAY_TASK_ID:?run it as a job array: sbatch --array=1-N}"
count=${SLURM_ARRAY_TASK_COUNT:-$((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1))}
task=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
part=$(dirname "$out")/$(printf 'part%03d-' "$task")$(basename "$out")
exec "${PLOTVANE_CLI:-plotvane-cli}" render "$show" "$part" --segments "$count" --segment "$task" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --force "$@"
