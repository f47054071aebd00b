#!/bin/sh
# Fills the terminal with eight coloured bands (two rows each) that move down one row every
# 50 ms, for ever: a native Wayland client whose picture is known and keeps changing. Run in foot
# with the colour scheme of tests/wayland (no colour of it is black).
printf '\033[?25l'
set -- $(stty size)
rows=$1
line=$(printf "%${2}s" "")
t=0
while :; do
  printf '\033[H'
  r=0
  while [ "$r" -lt "$rows" ]; do
    printf '\033[4%dm%s' $(( (r / 2 + t) % 8 )) "$line"
    r=$((r + 1))
  done
  t=$((t + 1))
  sleep 0.05
done
