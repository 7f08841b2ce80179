export const VIDEO_EXTENSIONS = ['mp4', 'webm', 'ogg', 'ogv', 'mov', 'm4v', 'avi', 'mkv', 'mpeg', 'mpg', '3gp'];
export const VIDEO_MIME_TYPES = [
	'video/mp4',
	'video/webm',
	'video/ogg',
	'video/quicktime',
	'video/x-m4v',
	'video/x-msvideo',
	'video/x-matroska',
	'video/mpeg',
	'video/3gpp'
];
export const VIDEO_PLACEHOLDER_ASPECT_WIDTH = 16;
export const VIDEO_PLACEHOLDER_ASPECT_HEIGHT = 9;
/** The control bar hides this long after the last activity. */
export const CHROME_HIDE_DELAY_MS = 2500;
/** A click on the picture waits this long to tell it from a double click. */
export const SINGLE_CLICK_DELAY_MS = 200;
export const SEEK_STEP_SECONDS = 10;
