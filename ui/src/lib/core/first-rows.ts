// What the first screen does not need to show its folder's rows (the dock panels' modules) waits
// until those rows are drawn, or at most `FIRST_ROWS_WAIT_LIMIT_MS`, so a folder that never answers
// holds nothing back for good. The main window holds the gate while it starts; elsewhere it is open.

export const FIRST_ROWS_WAIT_LIMIT_MS = 3000;

let gate: Promise<void> = Promise.resolve();

/** Holds what waits for the first rows until `drawn` settles. */
export function holdUntilFirstRows(drawn: Promise<unknown>): void {
	const limit = new Promise<void>((resolve) => setTimeout(resolve, FIRST_ROWS_WAIT_LIMIT_MS));
	gate = Promise.race([drawn, limit]).then(
		() => {},
		() => {}
	);
}

/** Settles once the window's first rows are drawn (at once when nothing holds the gate). */
export function whenFirstRowsDrawn(): Promise<void> {
	return gate;
}
