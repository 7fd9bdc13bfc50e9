#!/usr/bin/perl
# Checks that the paths the documentation names still exist, so a rename cannot leave a page
# pointing nowhere.
#
#   doc_paths.pl [--repo DIR] [--docs DIR] [--list]
#
# Reads README.md and every docs/**/*.md under --docs (default: --repo) and resolves what they name
# against the repository --repo (default: two folders above this script). Exit 0 when every path
# exists, 1 with one line per missing path, 2 when there is nothing to read.
#
# What counts as a path:
# - A backticked span outside fenced code blocks, without spaces, of the form `dir/file.ext` or
#   `dir/` (letters, digits, "_", "-", "+", "." and "/"; no "..", no leading "/", since flash and
#   console paths start with one).
# - Its first folder must be a folder of the repository root or of an include root
#   (`packages/qe`, `packages/versioned`, `packages/vyk`), as in `code/sim/Simulation.cpp` or
#   `ztcore/Endian.h`; anything else (`data/db/skater.vlt` on the disc, `a/b` in prose) is not a
#   repository path and is skipped.
# - It must exist under the repository root or under one of the include roots.
# - Paths of generated files (the prefixes below) are exempt.
# Markdown links to local files (`[text](architecture/simulation.md)`) are resolved from the page's
# folder and must exist too.
#
# --list prints every path that was checked, with its place, and checks nothing.

use strict;
use warnings;
use File::Basename qw(dirname);
use File::Find qw(find);
use Cwd qw(abs_path);

# A path below `$base`, relative to it (both absolute).
sub below { my ($path, $base) = @_; $path =~ s{^\Q$base\E/?}{}; return $path; }

# Generated files: the build folders the Makefile makes.
my @kExemptPrefixes = ('build/', 'build-asan/', 'build-release/', 'build-fuzz/');
# Folders that #include paths start from besides the root.
my @kIncludeRoots = ('packages/qe', 'packages/versioned', 'packages/vyk');

my $repo = abs_path(dirname(abs_path($0)) . '/../..');
my $docs;
my $list = 0;
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--repo' && @ARGV) { $repo = abs_path(shift @ARGV); }
    elsif ($arg eq '--docs' && @ARGV) { $docs = abs_path(shift @ARGV); }
    elsif ($arg eq '--list') { $list = 1; }
    else { print STDERR "usage: doc_paths.pl [--repo DIR] [--docs DIR] [--list]\n"; exit 2; }
}
$docs //= $repo;

my @roots = ('', map { "$_/" } @kIncludeRoots);
my %firstFolders;
for my $root (@roots) {
    opendir(my $dh, "$repo/$root") or next;
    for my $entry (readdir $dh) {
        next if $entry =~ /^\./;
        $firstFolders{$entry} = 1 if -d "$repo/$root$entry";
    }
    closedir $dh;
}

my @pages;
push @pages, 'README.md' if -f "$docs/README.md";
if (-d "$docs/docs") {
    find({ wanted => sub { push @pages, below($File::Find::name, $docs) if /\.md$/ && -f $_ },
           no_chdir => 1 }, "$docs/docs");
}
@pages = sort @pages;
if (!@pages) {
    print STDERR "doc_paths.pl: no README.md and no docs/ under $docs\n";
    exit 2;
}

sub IsRepositoryPath {
    my ($text) = @_;
    return 0 unless $text =~ m{^[A-Za-z0-9_.+\-/]+$};
    return 0 if $text =~ m{^/} || $text =~ m{//} || $text =~ m{(^|/)\.\.?(/|$)};
    return 0 unless $text =~ m{/$} || $text =~ m{/[^/]*[A-Za-z0-9_]\.[A-Za-z0-9_]+$};
    my ($first) = split m{/}, $text;
    return $firstFolders{$first} ? 1 : 0;
}

sub Exempt {
    my ($text) = @_;
    for my $prefix (@kExemptPrefixes) { return 1 if index($text, $prefix) == 0; }
    return 0;
}

sub ExistsInRepository {
    my ($text) = @_;
    for my $root (@roots) { return 1 if -e "$repo/$root$text"; }
    return 0;
}

my $checked = 0;
my @missing;
for my $page (@pages) {
    open(my $fh, '<', "$docs/$page") or die "doc_paths.pl: cannot read $docs/$page: $!\n";
    # Spans and links are looked for a paragraph at a time, so one that breaks across lines is still
    # one; fenced code blocks are skipped.
    my ($fenced, $line, $start, $text) = (0, 0, 0, '');
    my @paragraphs;
    while (my $l = <$fh>) {
        ++$line;
        if ($l =~ /^\s*```/) { $fenced = !$fenced; next; }
        next if $fenced;
        if ($l =~ /^\s*$/) {
            push @paragraphs, [$start, $text] if length $text;
            $text = '';
            next;
        }
        $start = $line unless length $text;
        $text .= $l;
    }
    push @paragraphs, [$start, $text] if length $text;
    close $fh;

    for my $paragraph (@paragraphs) {
        my ($first, $body) = @$paragraph;
        my $lineOf = sub { my ($offset) = @_; return $first + (substr($body, 0, $offset) =~ tr/\n//); };
        while ($body =~ /`([^`]+)`/g) {
            my ($span, $at) = ($1, $-[0]);
            next unless IsRepositoryPath($span);
            next if Exempt($span);
            ++$checked;
            my $place = "$page:" . $lineOf->($at);
            if ($list) { print "$place: $span\n"; next; }
            push @missing, "$place: `$span` names no file or folder of the repository" unless ExistsInRepository($span);
        }
        (my $prose = $body) =~ s/`[^`]*`/' ' x length($&)/ge;
        while ($prose =~ /\]\(([^)\s]+)\)/g) {
            my ($target, $at) = ($1, $-[0]);
            next if $target =~ m{^[a-z]+:} || $target =~ /^#/;
            (my $file = $target) =~ s/#.*//;
            ++$checked;
            my $place = "$page:" . $lineOf->($at);
            if ($list) { print "$place: ($target)\n"; next; }
            push @missing, "$place: link ($target) leads to no file"
                unless -e dirname("$docs/$page") . "/$file";
        }
    }
}

exit 0 if $list;
if ($checked == 0) {
    print STDERR "doc_paths.pl: no paths found in " . scalar(@pages) . " pages under $docs\n";
    exit 2;
}
print "$_\n" for @missing;
printf "%d paths and links checked in %d pages, %d missing\n", $checked, scalar(@pages), scalar(@missing);
exit(@missing ? 1 : 0);
