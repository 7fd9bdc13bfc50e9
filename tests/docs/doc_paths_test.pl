#!/usr/bin/perl
# Shows that doc_paths.pl fails when a page names a missing file, on a copy of the documents:
#
#   doc_paths_test.pl --repo DIR --scratch DIR
#
# The copy lives in the scratch folder (ctest gives one under the build tree) and is removed at the
# end. Each case starts from a fresh copy, changes one thing and runs the check over it.

use strict;
use warnings;
use File::Basename qw(dirname);
use File::Copy qw(copy);
use File::Find qw(find);
use File::Path qw(make_path remove_tree);
use Cwd qw(abs_path);

# A path below `$base`, relative to it (both absolute).
sub below { my ($path, $base) = @_; $path =~ s{^\Q$base\E/?}{}; return $path; }

my ($repo, $scratch);
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--repo' && @ARGV) { $repo = abs_path(shift @ARGV); }
    elsif ($arg eq '--scratch' && @ARGV) { $scratch = shift @ARGV; }
    else { die "usage: doc_paths_test.pl --repo DIR --scratch DIR\n"; }
}
die "usage: doc_paths_test.pl --repo DIR --scratch DIR\n" unless $repo && $scratch;
my $check = dirname(abs_path($0)) . '/doc_paths.pl';
my $copy = "$scratch/docs-copy";

remove_tree($scratch);
END { remove_tree($scratch) if defined $scratch && -d $scratch; }

sub FreshCopy {
    remove_tree($copy);
    make_path($copy);
    copy("$repo/README.md", "$copy/README.md") or die "copy README.md: $!\n";
    find({ no_chdir => 1, wanted => sub {
        my $rel = below($File::Find::name, $repo);
        if (-d $_) { make_path("$copy/$rel"); }
        else { copy($_, "$copy/$rel") or die "copy $rel: $!\n"; }
    } }, "$repo/docs");
}

sub RunCheck {
    open(my $pipe, '-|', $^X, $check, '--repo', $repo, '--docs', $copy) or die "run doc_paths.pl: $!\n";
    my $output = do { local $/; <$pipe> } // '';
    close $pipe;
    return ($? >> 8, $output);
}

sub Listed {
    open(my $pipe, '-|', $^X, $check, '--repo', $repo, '--docs', $copy, '--list') or die "list: $!\n";
    chomp(my @lines = <$pipe>);
    close $pipe;
    return @lines;
}

# Replaces the first occurrence of $from on line $line of $page in the copy.
sub Edit {
    my ($page, $line, $from, $to) = @_;
    my $file = "$copy/$page";
    open(my $in, '<', $file) or die "$file: $!\n";
    my @lines = <$in>;
    close $in;
    my $at = index($lines[$line - 1], $from);
    die "$page:$line does not hold $from\n" if $at < 0;
    substr($lines[$line - 1], $at, length $from) = $to;
    open(my $out, '>', $file) or die "$file: $!\n";
    print $out @lines;
    close $out;
}

sub Append {
    my ($page, $text) = @_;
    open(my $out, '>>', "$copy/$page") or die "$page: $!\n";
    print $out "\n$text\n";
    close $out;
}

my $failures = 0;
sub Expect {
    my ($name, $ok, $output) = @_;
    if ($ok) { print "ok: $name\n"; return; }
    ++$failures;
    print "FAILED: $name\n$output\n";
}

# The untouched copy passes, so a failure below comes from the change alone.
FreshCopy();
my ($status, $output) = RunCheck();
Expect('the copy as it stands passes', $status == 0, $output);

# A backticked path of a subsystem page renamed to a file that does not exist.
FreshCopy();
my ($pathPlace) = grep { m{^docs/architecture/[^:]+:\d+: [^(]\S*[^/]$} } Listed();
die "no backticked path on the subsystem pages\n" unless $pathPlace;
my ($page, $line, $path) = $pathPlace =~ /^([^:]+):(\d+): (\S+)$/;
(my $missing = $path) =~ s{[^/]+/?$}{no-such-file-for-the-check.h};
Edit($page, $line, "`$path`", "`$missing`");
($status, $output) = RunCheck();
Expect("`$path` changed to `$missing` in $page fails and names it",
       $status == 1 && index($output, "$page:$line: `$missing`") >= 0, $output);

# A link of the map renamed to a page that does not exist.
FreshCopy();
my ($linkPlace) = grep { m{^docs/ARCHITECTURE\.md:\d+: \(architecture/} } Listed();
die "no link from the map to a subsystem page\n" unless $linkPlace;
my ($linkLine, $link) = $linkPlace =~ /^[^:]+:(\d+): \((\S+)\)$/;
Edit('docs/ARCHITECTURE.md', $linkLine, "($link)", '(architecture/no-such-page.md)');
($status, $output) = RunCheck();
Expect('a link of the map changed to a missing page fails and names it',
       $status == 1 && index($output, "docs/ARCHITECTURE.md:$linkLine: link (architecture/no-such-page.md)") >= 0,
       $output);

# A path relative to an include root is checked there.
FreshCopy();
Append('README.md', 'The overlay types are in `ztcore/NoSuchOverlay.h`.');
($status, $output) = RunCheck();
Expect('a missing path under an include root fails', $status == 1 && index($output, '`ztcore/NoSuchOverlay.h`') >= 0,
       $output);

# Generated files and paths that are not the repository's are not checked.
FreshCopy();
Append('README.md', 'Frames go to `build/run/frames/frame_999999.png`; the disc holds `data/db/skater.vlt`.');
($status, $output) = RunCheck();
Expect('a path under build/ and a disc path pass', $status == 0, $output);

exit($failures ? 1 : 0);
