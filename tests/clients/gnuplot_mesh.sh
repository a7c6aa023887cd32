# The mesh-map recipe of the usage screen: scansift writes the mesh (scan 2,
# 4 points per row, 3 rows) to one file with a blank line after every row
# (-b 4), then 'set pm3d map; splot' draws it. pm3d needs those blank lines:
# without them gnuplot warns "Single isoline (scan) is not enough for a pm3d
# plot", which run_gnuplot rejects. 'set table' then shows the grid that
# gnuplot built: 3 isolines of 4 points, each at one sample y.
. "$CLIENT_DIR/client_lib.sh"

scansift "$FIXTURES/clients_mesh.spec" map.dat -2 -# -s 2 -w 'sample x,sample y,det' -b 4 2>scansift.err ||
  { cat scansift.err >&2; fail "scansift could not write map.dat"; }

cat >map.gp <<'GP'
if (strstrt(GPVAL_TERMINALS, "pngcairo") > 0) { set terminal pngcairo } else { set terminal png }
set output 'map.png'
set pm3d map; set autoscale fix; set log cb; splot 'map.dat'
set output
set table 'map.tab'
splot 'map.dat' with lines
unset table
GP
run_gnuplot map.gp
[ "$(head -c 4 map.png | od -An -c | tr -d ' ')" = '211PNG' ] || fail "map.png is not a PNG image"

# Shape: the isolines in gnuplot's order, each as "points y".
table_points map.tab 3 | awk '
  NF == 0 { if (n) print n, y; n = 0; next }
  { if (n && $2 != y) { print "mixed y in one isoline"; exit } n++; y = $2 }
  END { if (n) print n, y }' | sort -k2,2g >actual.shape
cat >expected.shape <<'END'
4 -1
4 -0.5
4 0
END
expect_same expected.shape actual.shape "grid shape (points per isoline, its y)"

table_points map.tab 3 | awk 'NF' | sort -k2,2g -k1,1g >actual.points
cat >expected.points <<'END'
0 -1 61
0.5 -1 260
1 -1 369
1.5 -1 160
0 -0.5 120
0.5 -0.5 552
1 -0.5 792
1.5 -0.5 338
0 0 60
0.5 0 256
1 0 367
1.5 0 162
END
expect_same expected.points actual.points "mesh points"
