# bash completion for glimplay: commands, options, option values, movies (*.glm) and images.
_glimplay() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="info render export drive bench play register unregister"
  local view="--width --height --quality --scale --align --surface-format --bgcolor"
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --quality) COMPREPLY=($(compgen -W "low high best" -- "$cur")); return ;;
    --scale) COMPREPLY=($(compgen -W "showall noborder exactfit" -- "$cur")); return ;;
    --surface-format) COMPREPLY=($(compgen -W "1 2 4 8 555 565 24 32" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "png y4m" -- "$cur")); return ;;
    --align) COMPREPLY=($(compgen -W "L R T B LT LB RT RB" -- "$cur")); return ;;
    --width|--height|--frame|--from|--to|--bgcolor|--seconds|--crf|--bitrate|--frames|--threads|--param|--base|--download-chunk|--download-interval|--progid) return ;;
    --script|--registry) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --on-command) COMPREPLY=($(compgen -c -- "$cur")); return ;;
    -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  local options
  case ${COMP_WORDS[1]} in
    info) options="--json --tags --help" ;;
    render) options="-o --output --frame -q --quiet --threads $view --help" ;;
    export) options="-o --output --from --to --format --as-played --seconds --crf --bitrate -q --quiet --threads $view --help" ;;
    drive) options="--width --height --script --param --base --download-chunk --download-interval --progid --threads --help" ;;
    bench) options="--width --height --quality --frames --full --json --threads --help" ;;
    play) options="--param --width --height --fullscreen --on-command --no-dbus --help" ;;
    register|unregister) options="--registry --user --system --help" ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -X '!*.[gG][lL][mM]' -- "$cur") $(compgen -d -- "$cur"))
  fi
}
complete -o filenames -F _glimplay glimplay
