# -w selections through the pipe form: columns by label name (a name written
# with a blank, as the label "Two Theta" is), the scan number "#" and the
# point number "@" (quoted for the shell inside gnuplot's string), and the
# label line of -c l taken by gnuplot as the column titles.
. "$CLIENT_DIR/client_lib.sh"

spec=$FIXTURES/clients_plot.spec
cat >columns.gp <<GP
set table 'names.tab'
plot "<scansift $spec - -v -# -s 2 -w 'two theta,det'" u 1:2
set table 'points.tab'
plot "<scansift $spec - -v -# -s 2 -w '@,#,det'" u 1:3
set table 'scan.tab'
set yrange [0:*]
plot "<scansift $spec - -v -# -s 2 -w '@,#,det'" u 1:2
set autoscale y
set table 'titles.tab'
set key autotitle columnhead
plot "<scansift $spec - -v -c l -s 2 -w 'two theta,det'" u 1:2
unset table
GP
run_gnuplot columns.gp

names=$CLIENT_DIR/expected/plot_scan2_tth_det.txt
cat >expected.points <<'END'
1 41
2 329
3 3089
4 1599
5 54
END
cat >expected.scan <<'END'
1 2
2 2
3 2
4 2
5 2
END
table_points names.tab 2 >actual.names
expect_same "$names" actual.names "-w 'two theta,det'"
table_points points.tab 2 >actual.points
expect_same expected.points actual.points "-w '@,#,det' u 1:3"
table_points scan.tab 2 >actual.scan
expect_same expected.scan actual.scan "-w '@,#,det' u 1:2"
table_points titles.tab 2 >actual.titles
expect_same "$names" actual.titles "-c l -w 'two theta,det'"
grep -qx '# Curve title: "Detector"' titles.tab ||
  fail "-c l -w 'two theta,det': gnuplot did not take Detector as the title of column 2: $(grep 'Curve title' titles.tab)"
