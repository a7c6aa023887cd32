# The README picture: the bundled example examples/demo.spec plotted from
# scansift's own output, read through gnuplot's pipe form.
#   left:  scans 1 (ascan th) and 2 (a2scan tth th), detector against theta;
#          -w theta,det finds both columns by name although they stand at
#          different places in the two scans
#   right: the mesh scan 3 (4 x 3 points, dots) as a pm3d map; -b 4 puts a
#          blank line after each row of 4 points, which makes it a grid for
#          gnuplot
# Run from the top of the source tree:
#   gnuplot -e "scansift='build/scansift'" doc/plot_example.gp
# (scansift defaults to the one on PATH; out to doc/images/demo.png).

if (!exists("scansift")) scansift = "scansift"
if (!exists("out")) out = "doc/images/demo.png"
spec = "examples/demo.spec"
run(args) = "<" . scansift . " " . spec . " - -v -# " . args

if (strstrt(GPVAL_TERMINALS, "pngcairo") > 0) {
  set terminal pngcairo size 1100,440 font "Sans,10"
} else {
  set terminal png size 1100,440
}
set output out
set multiplot layout 1,2 title "scansift examples/demo.spec"

set title "Scans 1 and 2: detector against theta"
set xlabel "Theta (deg)"
set ylabel "Detector (counts)"
set key top left
set grid
plot run("-s 1 -w theta,det") u 1:2 w lp pt 7 ps 0.7 title "scan 1  ascan th", \
     run("-s 2 -w theta,det") u 1:2 w lp pt 5 ps 0.7 title "scan 2  a2scan tth th"

set title "Scan 3: mesh over sample x and y (dots: the points measured)"
set xlabel "Sample X"
set ylabel "Sample Y"
set cblabel "Detector (counts)"
unset grid
set pm3d map interpolate 0,0
set autoscale fix
set palette rgb 33,13,10
mesh = run("-s 3 -w 'sample x,sample y,det' -b 4")
splot mesh u 1:2:3 with pm3d notitle, \
      mesh u 1:2:3 with points pt 7 ps 0.6 lc "black" notitle

unset multiplot
set output
