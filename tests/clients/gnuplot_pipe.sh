# The pipe form of the usage screen: gnuplot runs scansift and plots its
# standard output, detector against two theta of scan 2 (between scans 1
# and 3, with a "#C" line among its points). 'set table' records the points
# that gnuplot read: exactly the five points of scan 2, in order. (gnuplot
# passes over "#" lines and lines of text by itself; the numpy test is the
# one that holds standard output to data lines only.)
. "$CLIENT_DIR/client_lib.sh"

cat >pipe.gp <<GP
set table 'pipe.tab'
plot "<scansift $FIXTURES/clients_plot.spec - -v -# -s 2" u 1:5
unset table
GP
run_gnuplot pipe.gp

# Columns 1 and 5 (two theta, detector) of scan 2 of clients_plot.spec.
table_points pipe.tab 2 >actual
expect_same "$CLIENT_DIR/expected/plot_scan2_tth_det.txt" actual "plot \"<scansift ... -s 2\" u 1:5"
