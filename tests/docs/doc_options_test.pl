#!/usr/bin/perl
# Shows that doc_options.pl fails when a page names an option or a subcommand that does not exist,
# on a copy of the documents:
#
#   doc_options_test.pl --repo DIR --scratch DIR --corvalo EXE --tool EXE
#
# The untouched copy must pass; each case then adds one line to a fresh copy and the check must
# fail naming what it added.

use strict;
use warnings;
use File::Basename qw(dirname);
use File::Copy qw(copy);
use File::Find qw(find);
use File::Path qw(make_path remove_tree);
use Cwd qw(abs_path);

my ($repo, $scratch, $corvalo, $tool);
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--repo' && @ARGV) { $repo = abs_path(shift @ARGV); }
    elsif ($arg eq '--scratch' && @ARGV) { $scratch = shift @ARGV; }
    elsif ($arg eq '--corvalo' && @ARGV) { $corvalo = shift @ARGV; }
    elsif ($arg eq '--tool' && @ARGV) { $tool = shift @ARGV; }
    else { die "usage: doc_options_test.pl --repo DIR --scratch DIR --corvalo EXE --tool EXE\n"; }
}
die "usage: doc_options_test.pl --repo DIR --scratch DIR --corvalo EXE --tool EXE\n"
    unless $repo && $scratch && $corvalo && $tool;
my $check = dirname(abs_path($0)) . '/doc_options.pl';
my $copy = "$scratch/docs-copy";

sub FreshCopy {
    remove_tree($copy);
    make_path("$copy/docs");
    copy("$repo/README.md", "$copy/README.md") or die "cannot copy README.md: $!\n";
    find({ wanted => sub {
               return unless -f $_ && /\.md$/;
               (my $rel = $File::Find::name) =~ s{^\Q$repo\E/}{};
               make_path(dirname("$copy/$rel"));
               copy($_, "$copy/$rel") or die "cannot copy $rel: $!\n";
           }, no_chdir => 1 }, "$repo/docs");
}

sub Check {
    my $out = `"$^X" "$check" --corvalo "$corvalo" --tool "$tool" --docs "$copy" 2>&1`;
    return ($? >> 8, $out);
}

my $failures = 0;
FreshCopy();
my ($code, $out) = Check();
if ($code != 0) { print "FAIL: the documents as they are: exit $code\n$out"; $failures++; }

my @cases = (
    ['README.md', "Run `corvalo --start-game --frobnicate`.\n", 'corvalo has no option --frobnicate'],
    ['README.md', "Give `--frobnicate` to it.\n", 'no program has the option --frobnicate'],
    ['docs/desktop.md', "    build/code/main/corvalo --window \\\n        --frobnicate 3\n", 'corvalo has no option --frobnicate'],
    ['docs/ARCHITECTURE.md', "```\ncorvalo-tool frobnicate IN OUT\n```\n", 'corvalo-tool has no subcommand frobnicate'],
);
for my $case (@cases) {
    my ($page, $text, $said) = @$case;
    FreshCopy();
    open(my $fh, '>>', "$copy/$page") or die "cannot append to $page: $!\n";
    print $fh "\n$text";
    close $fh;
    my ($c, $o) = Check();
    if ($c != 1 || index($o, $said) < 0) { print "FAIL: $page with \"$text\": exit $c\n$o"; $failures++; }
}
remove_tree($copy);
print $failures ? "$failures case(s) failed\n" : "doc_options: all cases passed\n";
exit($failures ? 1 : 0);
