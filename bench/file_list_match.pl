#!/usr/bin/perl
# Reference for the file-list page reading: Perl's own /s match loop over the same page with the
# same pattern (both GBK bytes). Usage: file_list_match.pl PAGE_FILE PATTERN_FILE
# Prints the matches found and the time spent matching (files are loaded before the clock).
use strict;
use warnings;
use Time::HiRes qw(time);

sub slurp {
    my ($path) = @_;
    open(my $in, '<:raw', $path) or die "cannot read $path: $!\n";
    local $/;
    return scalar <$in>;
}

my $page = slurp($ARGV[0]);
my $pattern = slurp($ARGV[1]);
my $started = time;
my $re = qr/$pattern/s;
my $matches = 0;
$matches++ while $page =~ /$re/g;
printf "matches=%d ms=%.6f\n", $matches, (time - $started) * 1000;
