#!/usr/bin/perl
# Checks that the commands the documentation shows still exist: every option given to `corvalo`
# and every subcommand given to `corvalo-tool` is one their --help names.
#
#   doc_options.pl --corvalo EXE --tool EXE [--docs DIR]
#
# Reads README.md and docs/**/*.md under --docs and looks at code: inline backticked spans outside
# fenced blocks, and the lines of fenced blocks (a line ending in "\" goes on on the next). In
# each, a command `corvalo` (bare or a path ending in /corvalo) runs to the end of the span or to
# a shell separator, and each `--option` in it must be in `corvalo --help`; `corvalo-tool WORD`
# must name a subcommand of `corvalo-tool --help`. A span that is an option alone (`--start-game`,
# `--twins FILE`) must be an option of `corvalo --help` or of a subcommand's usage (what
# `corvalo-tool SUB` prints). Exit 0 when all do, 1 with one line per unknown one, 2 on bad
# arguments or when a program gives no help.

use strict;
use warnings;
use File::Find qw(find);
use Cwd qw(abs_path);

my ($corvalo, $tool, $docs);
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--corvalo' && @ARGV) { $corvalo = shift @ARGV; }
    elsif ($arg eq '--tool' && @ARGV) { $tool = shift @ARGV; }
    elsif ($arg eq '--docs' && @ARGV) { $docs = abs_path(shift @ARGV); }
    else { print STDERR "usage: doc_options.pl --corvalo EXE --tool EXE [--docs DIR]\n"; exit 2; }
}
if (!$corvalo || !$tool || !$docs) {
    print STDERR "usage: doc_options.pl --corvalo EXE --tool EXE [--docs DIR]\n";
    exit 2;
}

my $help = `"$corvalo" --help`;
my $toolHelp = `"$tool" --help`;
if ($? != 0 || $help !~ /--help/ || $toolHelp !~ /subcommands:/) {
    print STDERR "doc_options.pl: no help from $corvalo or $tool\n";
    exit 2;
}
my %options = map { $_ => 1 } ($help =~ /(--[a-z][a-z0-9-]*)/g);
my %subcommands = ('--help' => 1, '-h' => 1, 'help' => 1);
$subcommands{$1} = 1 while $toolHelp =~ /^  ([a-z][a-z0-9]*) /mg;

# The subcommands' own options, from the usage each prints when called with nothing.
my %anyOption = %options;
for my $sub (grep { !/^-|^help$/ } keys %subcommands) {
    my $usage = `"$tool" $sub 2>&1`;
    $anyOption{$_} = 1 for ($usage =~ /(--[a-z][a-z0-9-]*)/g);
}

my @pages;
push @pages, "$docs/README.md" if -f "$docs/README.md";
find({ wanted => sub { push @pages, $File::Find::name if /\.md$/ && -f $_ }, no_chdir => 1 }, "$docs/docs")
    if -d "$docs/docs";
@pages = sort @pages;

my @faults;
sub CheckCode {
    my ($code, $where) = @_;
    while ($code =~ m{(?:^|[\s/"'(])corvalo-tool\s+(\S+)}g) {
        push @faults, "$where: corvalo-tool has no subcommand $1" unless $subcommands{$1};
    }
    while ($code =~ m{(?:^|[\s/"'(])corvalo(?=\s)([^|;&>#\n]*)}g) {
        my $args = $1;
        for my $option ($args =~ /(?:^|\s)(--[a-z][a-z0-9-]*)/g) {
            push @faults, "$where: corvalo has no option $option" unless $options{$option};
        }
    }
}

for my $page (@pages) {
    open(my $fh, '<', $page) or next;
    my @lines = <$fh>;
    close $fh;
    (my $name = $page) =~ s{^\Q$docs\E/}{};
    my $fenced = 0;
    my $pending = '';
    for my $i (0 .. $#lines) {
        my $line = $lines[$i];
        chomp $line;
        if ($line =~ /^\s*```/) { $fenced = !$fenced; $pending = ''; next; }
        my $where = "$name:" . ($i + 1);
        if ($fenced || $line =~ /^    /) {
            if ($line =~ s/\\\s*$//) { $pending .= "$line "; next; }
            CheckCode($pending . $line, $where);
            $pending = '';
            next;
        }
        while ($line =~ /`([^`]+)`/g) {
            my $code = $1;
            # One letter after the dashes is an operator in prose (`--x`), not an option.
            if ($code =~ /^(--[a-z][a-z0-9-]+)(?:[= ]|$)/) {
                push @faults, "$where: no program has the option $1" unless $anyOption{$1};
                next;
            }
            CheckCode($code, $where);
        }
    }
}
print "$_\n" for @faults;
exit(@faults ? 1 : 0);
