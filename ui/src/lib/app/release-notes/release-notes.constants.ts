// Where the release notes come from; the base address is a setting of the build (config/app.json).
import { releaseNotes } from '../../../../../config/app.json';

export const RELEASE_NOTES_BASE_URL: string = releaseNotes.baseUrl;
export const RELEASE_NOTES_TIMEOUT_MS = 10_000;
/** A larger answer is not release notes. */
export const RELEASE_NOTES_MAX_BYTES = 1024 * 1024;
export const FREE_SCREEN_POLL_MS = 100;
export const FREE_SCREEN_MAX_WAIT_MS = 60_000;
