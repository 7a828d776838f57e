# Fish completion for ostrel.
#
# The program takes no operands, so no files are offered; --help and --version
# end the scan, so nothing is offered after them; the greeting is free text.

complete -c ostrel -f

set -l running 'not __fish_seen_argument -l help -l version'
complete -c ostrel -n $running -s t -l traditional -d 'Use traditional greeting'
complete -c ostrel -n $running -s g -l greeting -x -d 'Use TEXT as the greeting message'
complete -c ostrel -n $running -l help -d 'Display help and exit'
complete -c ostrel -n $running -l version -d 'Output version information and exit'
