# Where each shell looks for completions by default on this machine, asked of
# the shell itself where it can tell: used when configuring, to choose zsh's
# directory, and by the install, to say how to make a shell see a completion
# installed where it does not look. A user's own settings do not enter: no
# start-up file of the user's is read, and XDG_DATA_DIRS is left unset.

# The install runs this with no policy set.
cmake_policy(VERSION 3.25)

# ostrel_completion_search_path(SHELL VAR): VAR is the list of directories
# that SHELL (bash, zsh or fish) searches, or empty when it is not installed.
function(ostrel_completion_search_path shell var)
  set(dirs)
  if(shell STREQUAL "bash")
    # bash-completion's loader searches <dir>/bash-completion/completions for
    # each directory of XDG_DATA_DIRS, /usr/local/share:/usr/share when unset.
    find_program(ostrel_bash bash NO_CACHE)
    if(ostrel_bash)
      set(dirs /usr/local/share/bash-completion/completions
               /usr/share/bash-completion/completions)
    endif()
  elseif(shell STREQUAL "zsh")
    find_program(ostrel_zsh zsh NO_CACHE)
    if(ostrel_zsh)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_DATA_DIRS
                              "${ostrel_zsh}" -fc "print -rl -- \$fpath"
                      OUTPUT_VARIABLE dirs ERROR_QUIET)
    endif()
  elseif(shell STREQUAL "fish")
    # Without --no-config fish would read the user's configuration; with it,
    # its own, which sets the search path, is read here by hand.
    find_program(ostrel_fish fish NO_CACHE)
    if(ostrel_fish)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_DATA_DIRS
                              "${ostrel_fish}" --no-config -c
                              "source $__fish_data_dir/config.fish; string join \\n -- $fish_complete_path"
                      OUTPUT_VARIABLE dirs ERROR_QUIET)
    endif()
  endif()
  string(REPLACE "\n" ";" dirs "${dirs}")
  list(FILTER dirs INCLUDE REGEX "^/")
  set(${var} "${dirs}" PARENT_SCOPE)
endfunction()

# ostrel_completion_advice(SHELL DIR PREFIX): when SHELL is installed and does
# not search DIR, one line on how to make it see the completion in DIR,
# installed under PREFIX.
function(ostrel_completion_advice shell dir prefix)
  ostrel_completion_search_path(${shell} searched)
  cmake_path(NORMAL_PATH dir)
  string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
  if(NOT searched OR dir IN_LIST searched)
    return()
  endif()
  # The example value: the prefix's share, then what an unset XDG_DATA_DIRS means.
  cmake_path(APPEND prefix share OUTPUT_VARIABLE share)
  set(data_dirs ${share} /usr/local/share /usr/share)
  list(REMOVE_DUPLICATES data_dirs)
  list(JOIN data_dirs ":" data_dirs)
  if(shell STREQUAL "zsh")
    set(how "add it to fpath in ~/.zshrc, before compinit")
  else()
    set(how "list ${share} in XDG_DATA_DIRS (XDG_DATA_DIRS=${data_dirs})")
    if(shell STREQUAL "bash")
      string(APPEND how " or link the file into ~/.local/share/bash-completion/completions")
    else()
      string(APPEND how " or add it to fish_complete_path in ~/.config/fish/config.fish")
    endif()
  endif()
  message(NOTICE "${shell} does not look for completions in ${dir}: ${how}")
endfunction()
