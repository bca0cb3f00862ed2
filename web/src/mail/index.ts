export { ThreadList } from "./threads/ThreadList";
