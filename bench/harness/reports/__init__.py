"""Each measure's report, written from its raw JSON: launch (bench/run),
live, day and soak."""
