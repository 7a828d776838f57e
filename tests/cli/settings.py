"""The build settings that the expected texts hold: the version and the
package's display name, from the script that runs the cases (tests/cli/cases
in the build tree), so that a new version or name needs no edit of a table."""
import os

VERSION = os.environ["OSTREL_VERSION"]
PACKAGE_NAME = os.environ["OSTREL_PACKAGE_NAME"]
