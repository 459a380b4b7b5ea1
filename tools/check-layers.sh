#!/usr/bin/env bash
# Checks the rule of docs/ARCHITECTURE.md: lower layers never include upper ones, nor link them.
# Each folder has a rank and belongs to a group (a program, the shared folders, the test services,
# tools/, bench/ or fuzz/); a file may include project headers only from the groups its own group
# may use, and within its group only from folders of its own rank or lower. Every include form
# counts ("..." and <...>, "# include", paths relative to the file). Test files are free to reach
# across (they test one program against the other); production code includes no test support.
# The CMake libraries follow the same order: a library links only libraries it may include.
# Prints every breach and fails when there is one.
#
#   tools/check-layers.sh [TREE]    the tree to check (a git work tree; default: this one)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- \
  '*.h' '*.cpp' '*CMakeLists.txt' '*.cmake')
perl - "${files[@]}" <<'PERL'
use strict;
use warnings;

# Folder -> rank. Higher ranks build on lower ones.
my %rank = (
  "controller/diag" => 0, "controller/input" => 1, "controller/engine" => 2,
  "controller/mapping" => 3, "controller/files" => 3, "controller/takes" => 3,
  "controller/kinds" => 4,
  "controller/session" => 5, "controller/app" => 6,
  "filemanager/common" => 0, "filemanager/rgm" => 1, "filemanager/ssf" => 1,
  "filemanager/rgd" => 1, "filemanager/app" => 2,
  "preview/model" => 0, "preview/scene" => 1, "preview/live" => 2, "preview/app" => 3,
  "tools/testing" => 0, "formats" => 0, "startup" => 0, "filerules" => 0,
  "tools" => 7, "bench" => 8, "fuzz" => 8,
);

# Group -> the groups its files may include. The shared folders (file-format names, start
# options, file rules) include nothing but themselves; the preview reads the show's files through
# the controller's readers (see %highest_used); tools/ stands above the programs; bench/ and fuzz/
# above tools/, and may use the test services.
my %may_use = (
  controller => [qw(controller shared)],
  filemanager => [qw(filemanager shared)],
  preview => [qw(preview controller shared)],
  shared => [],
  testing => [qw(testing shared)],
  tools => [qw(tools controller filemanager preview shared)],
  bench => [qw(bench tools controller filemanager preview testing shared)],
  fuzz => [qw(fuzz tools controller filemanager preview testing shared)],
);

# Group -> {group it uses -> the highest rank of that group it may use}: the preview takes the
# controller's file readers and what they stand on, never its sessions or windows.
my %highest_used = (preview => {controller => $rank{"controller/files"}});

my @folders = sort { length($b) <=> length($a) } keys %rank;
sub folder_of {
  my ($path) = @_;
  for my $folder (@folders) { return $folder if index($path, "$folder/") == 0; }
  return "";
}

sub group_of {
  my ($folder) = @_;
  return "shared" if $folder =~ m{^(formats|startup|filerules)$};
  return "testing" if $folder eq "tools/testing";
  return (split m{/}, $folder)[0];
}

# Tests and their support: *_test.cpp and the like, and everything in a testing/ folder. Any
# other file is production code, whatever its name says ("test_controllers_mode.cpp").
sub is_test_file {
  my ($path) = @_;
  return $path =~ m{(^|/)testing/|_test\.(cpp|h)$|_test_support\.(h|cpp)$|_test_main\.cpp$|_for_tests\.h$};
}

# Why a file of folder $from may not use folder $to; empty when it may.
sub breach_of {
  my ($from, $to) = @_;
  my ($from_group, $to_group) = (group_of($from), group_of($to));
  if ($from_group eq "shared" && $to_group eq "shared") {
    return $from eq $to ? "" : "(another shared folder: they include nothing but themselves)";
  }
  return "(another program)" unless grep { $_ eq $to_group } @{$may_use{$from_group}};
  my $highest = $highest_used{$from_group}{$to_group};
  return "(layer $to is above what $from_group/ may use of $to_group/)"
    if defined $highest && $rank{$to} > $highest;
  return "(layer $to is above $from)" if $from_group eq $to_group && $rank{$to} > $rank{$from};
  return "";
}

# The path an include names, relative to the tree: "..." is looked up beside the including file
# first (as the compiler does), then, like <...>, from the tree's root. Dots are folded away.
sub resolve {
  my ($file, $included) = @_;
  (my $dir = $file) =~ s{/?[^/]*$}{};
  my $path = ($included =~ m{^\.\.?/} || -e "$dir/$included") ? "$dir/$included" : $included;
  my @out;
  for my $part (split m{/}, $path) {
    next if $part eq "" || $part eq ".";
    if ($part eq "..") { pop @out; } else { push @out, $part; }
  }
  return join("/", @out);
}

my $breaches = 0;
sub breach { print "$_[0]\n"; $breaches++; }

my @files = @ARGV;
my (%library_folder, @links);
for my $file (sort @files) {
  next unless -f $file;
  open(my $in, "<", $file) or next;
  my $text = do { local $/; <$in> };
  close $in;
  if ($file =~ /(CMakeLists\.txt|\.cmake)$/) {
    # "D": a library the folder defines; "L": a library a target links.
    $text =~ s/#[^\n]*//g;
    (my $folder = $file) =~ s{/?[^/]*$}{};
    while ($text =~ /\b(gantrix_library|add_library|target_link_libraries)\s*\(([^()]*)\)/g) {
      my ($command, @words) = ($1, split(" ", $2));
      my $target = shift @words;
      next if !defined $target || $target =~ /\$/;
      $library_folder{$target} = $folder unless $command eq "target_link_libraries";
      my $libs = $command ne "gantrix_library";
      for my $word (@words) {
        if ($command eq "gantrix_library") {
          if ($word eq "LIBS") { $libs = 1; next; }
          if ($word eq "SOURCES") { $libs = 0; next; }
        }
        next if !$libs || $word =~ /^(PUBLIC|PRIVATE|INTERFACE|STATIC|SHARED|OBJECT)$/;
        next if $word =~ /[\$:<>]/;
        push @links, [$folder, $target, $word];
      }
    }
    next;
  }
  my $from = folder_of($file);
  # Tests may reach across programs (the file manager's files read by the controller's readers
  # and back); the rule is about the code the programs are made of.
  next if $from eq "" || is_test_file($file);
  while ($text =~ /^[ \t]*#[ \t]*include[ \t]*[<"]([^>"\n]+)[>"]/mg) {
    my $included = $1;
    my $path = resolve($file, $included);
    my $to = folder_of($path);
    next if $to eq "";
    if (is_test_file($path) && $from ne "bench" && $from ne "fuzz") {
      breach("$file: includes $included (test support in production code)");
      next;
    }
    my $why = breach_of($from, $to);
    breach("$file: includes $included $why") if $why ne "";
  }
}

# Tests and their support libraries (names ending in _test, _test_main or _testing, and
# test_services) may link across, as their sources may include across.
for my $link (@links) {
  my ($folder, $target, $library) = @$link;
  next if $target =~ /(_test|_test_main|_testing)$|^test_services$/;
  next unless exists $library_folder{$library};  # a system library
  my ($from, $to) = (folder_of("$folder/x"), folder_of("$library_folder{$library}/x"));
  next if $from eq "" || $to eq "";
  my $why = breach_of($from, $to);
  breach("$folder: $target links $library $why") if $why ne "";
}

if ($breaches > 0) {
  print "check-layers: $breaches include(s) or link(s) against the layer order (docs/ARCHITECTURE.md)\n";
  exit 1;
}
print "check-layers: every include and library link follows the layer order\n";
PERL
