#!/usr/bin/env bash
# Many shows as one Slurm job array, one whole movie a task: line K of LIST names the show of
# task K (a folder made by plotvane-cli collect, so its pictures travel with it) and the movie
# goes to OUTDIR under the show's name.
#
#   sbatch --array=1-$(wc -l < shows.txt) shows.sbatch shows.txt OUTDIR [render options...]
#SBATCH --job-name=plotvane-show
#SBATCH --cpus-per-task=2
#SBATCH --mem=768M
#SBATCH --output=plotvane-show-%A_%a.log
set -euo pipefail
list=$1
outdir=$2
shift 2
: "${SLURM_ARRAY_TASK_ID:?run it as a job array: sbatch --array=1-N}"
show=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$list")
[ -n "$show" ] || { echo "no line $SLURM_ARRAY_TASK_ID in $list" >&2; exit 1; }
name=$(basename "$show" .pvn)
mkdir -p "$outdir"
exec "${PLOTVANE_CLI:-plotvane-cli}" render "$show" "$outdir/$name.${EXTENSION:-mov}" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --force "$@"
