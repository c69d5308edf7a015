// Fixture builders shared by the test suites live beside this file.
